#!/usr/bin/env python3
"""An RFC 3161 timestamp authority on 127.0.0.1, for the signing tests: each
request, an HTTP POST of a DER timestamp query as osslsigncode sends it, is
answered with the reply that `openssl ts -reply` makes of it with the
configuration CONFIG (timestamp.cnf: the authority's key, certificate, policy
and serial file), under Content-Type application/timestamp-reply. With
--silent it reads each request and never answers, holding the connection
open, as a server that has hung does.

It listens on a port the system picks, writes that port to PORT_FILE once it
is listening, logs each request on standard error, and stops by itself after
SECONDS (600 unless given), should nobody stop it first.
"""
import argparse
import http.server
import pathlib
import subprocess
import tempfile
import threading


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    parser.add_argument("--config", help="the openssl ts configuration (timestamp.cnf)")
    parser.add_argument("--silent", action="store_true", help="never answer")
    parser.add_argument("port_file", type=pathlib.Path)
    parser.add_argument("seconds", type=float, nargs="?", default=600.0)
    args = parser.parse_args()
    if not args.silent and not args.config:
        parser.error("--config or --silent")
    hung = threading.Event()

    class Authority(http.server.BaseHTTPRequestHandler):
        def do_POST(self):  # noqa: N802 (the name http.server calls)
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if args.silent:
                self.log_message("a query of %d bytes, left unanswered", len(query))
                hung.wait()
                return
            with tempfile.TemporaryDirectory() as work:
                query_file = pathlib.Path(work, "query.tsq")
                reply_file = pathlib.Path(work, "reply.tsr")
                query_file.write_bytes(query)
                made = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", args.config,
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
    server.daemon_threads = True
    # Written whole, then renamed, so that a reader never sees half a number.
    partial = args.port_file.with_name(args.port_file.name + ".partial")
    partial.write_text(f"{server.server_address[1]}\n")
    partial.rename(args.port_file)
    timer = threading.Timer(args.seconds, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()
    hung.set()
    server.server_close()


if __name__ == "__main__":
    main()
