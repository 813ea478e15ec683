#!/usr/bin/env python3
"""An RFC 3161 timestamp authority on 127.0.0.1, for the signing check
(tools/steps/signing): each request, an HTTP POST of a DER timestamp query as
osslsigncode sends it, is answered with the reply that `openssl ts -reply`
makes of it with the configuration CONFIG (the authority's key, certificate,
policy and serial file), under Content-Type application/timestamp-reply.

usage: tools/steps/timestamp-server.py CONFIG PORT_FILE [SECONDS]
  It listens on a port the system picks, writes that port to PORT_FILE once
  it is listening, logs each request on standard error, and stops by itself
  after SECONDS (600 unless given), should nobody stop it first.
"""
import http.server
import pathlib
import subprocess
import sys
import tempfile
import threading


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().split("\n\n")[1])
    config, port_file = sys.argv[1], pathlib.Path(sys.argv[2])
    lifetime = float(sys.argv[3]) if len(sys.argv) == 4 else 600.0

    class Authority(http.server.BaseHTTPRequestHandler):
        def do_POST(self):  # noqa: N802 (the name http.server calls)
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with tempfile.TemporaryDirectory() as work:
                query_file = pathlib.Path(work, "query.tsq")
                reply_file = pathlib.Path(work, "reply.tsr")
                query_file.write_bytes(query)
                made = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", config,
                     "-queryfile", str(query_file), "-out", str(reply_file)],
                    capture_output=True, text=True, check=False)
                if made.returncode != 0 or not reply_file.exists():
                    self.log_message("openssl ts -reply failed: %s", made.stderr.strip())
                    self.send_error(500, "no timestamp reply")
                    return
                reply = reply_file.read_bytes()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Authority)
    # Written whole, then renamed, so that a reader never sees half a number.
    partial = port_file.with_name(port_file.name + ".partial")
    partial.write_text(f"{server.server_address[1]}\n")
    partial.rename(port_file)
    timer = threading.Timer(lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
