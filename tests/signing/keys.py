#!/usr/bin/env python3
"""Makes the signing tests' throwaway keys in build/signing/keys/, made
afresh each time, for the tests that follow (the fixture signing-keys):
- OpenPGP, Ed25519, each in a GNUPGHOME of its own: gnupg (made a day before
  the release's date), other-gnupg (made now, and known to gnupg as a public
  key only) and protected-gnupg (with a passphrase); each exported minimal,
  armoured (NAME.asc) and binary (NAME.gpg);
- minisign: minisign, other-minisign, and encrypted-minisign with its
  password in minisign.password;
- certificates (openssl; RSA, whose signatures hold no randomness): a root,
  ca, and an intermediate under it, sub, which issues the code-signing leaf
  code, the leaf tls without that usage, and late-code, a code-signing leaf
  made now, after the signing time; the timestamp authority's leaf tsa under
  ca; another root with a code-signing leaf, other-ca and other-code. Each
  leaf's chain is NAME-chain.pem, leaf first, down to its root, and
  reversed-chain.pem is code's, root first. All but
  late-code are valid from a day before the release's date to 30 days from
  now; encrypted-code.key is code.key encrypted, its password in
  code.password.
made.json records each OpenPGP key's fingerprint, creation time and user id.
"""
import json
import os
import shutil
import subprocess
import sys
import time

import signing

KEYS = signing.KEYS
facts = signing.Facts()
day = 86400
start = facts.release_time - day
days = (int(time.time()) - start) // day + 31


def tool(*args, stdin=None, at=None):
    """Runs a tool that must succeed; at, a time, runs it on a clock set then."""
    prefix = ["faketime", f"@{at}"] if at else []
    env = {**os.environ, "TZ": "UTC"}
    done = subprocess.run([*prefix, *map(str, args)], input=stdin, capture_output=True,
                           text=True, check=False, env=env)
    if done.returncode != 0:
        sys.exit(f"keys.py: {' '.join(map(str, args))} failed (status {done.returncode}): "
                 f"{done.stderr.strip() or done.stdout.strip()}")
    return done.stdout


def openpgp(name, user_id, made_at, passphrase="", knows=()):
    """An Ed25519 signing key in a GNUPGHOME of its own, made in a short one
    (signing.gnupg_home), where gpg-agent's sockets fit, and kept in
    KEYS/NAME; KNOWS, the other keys' names whose public keys it holds too."""
    with signing.gnupg_home() as home:
        env = {**os.environ, "GNUPGHOME": str(home)}
        signing.run(["gpg", "--batch", "--quiet", "--faked-system-time", f"{made_at}!", "--pinentry-mode",
                     "loopback", "--passphrase", passphrase, "--quick-gen-key", user_id, "ed25519", "sign",
                     "never"], check=True, env=env)
        listed = signing.run(["gpg", "--batch", "--with-colons", "--list-secret-keys"], check=True,
                             env=env).stdout.splitlines()
        fields = [line.split(":") for line in listed]
        fingerprint = next(f[9] for f in fields if f[0] == "fpr")
        created = int(next(f[5] for f in fields if f[0] == "sec"))
        for suffix, armour in (("asc", ["--armor"]), ("gpg", [])):
            signing.run(["gpg", "--batch", *armour, "--export-options", "export-minimal", "--export",
                         "--output", KEYS / f"{name}.{suffix}", fingerprint], check=True, env=env)
        for other in knows:
            signing.run(["gpg", "--batch", "--quiet", "--import", KEYS / f"{other}.gpg"], check=True, env=env)
        signing.run(["gpgconf", "--kill", "all"], env=env)
        shutil.copytree(home, KEYS / name, ignore=shutil.ignore_patterns("S.*", "*.lock"))
    return {"fingerprint": fingerprint, "created": created, "user_id": user_id}


def authority(name, common_name, at=start):
    tool("openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", KEYS / f"{name}.key")
    tool("openssl", "req", "-x509", "-new", "-key", KEYS / f"{name}.key", "-subj", f"/CN={common_name}",
         "-days", days, "-sha256", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-out", KEYS / f"{name}.crt", at=at)


serial = 1


def issued(name, issuer, kind, common_name, at=start):
    """NAME.key and NAME.crt, issued by ISSUER with the extensions of KIND."""
    global serial  # noqa: PLW0603 (each certificate's serial is its own)
    serial += 1
    tool("openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", KEYS / f"{name}.key")
    tool("openssl", "req", "-new", "-key", KEYS / f"{name}.key", "-subj", f"/CN={common_name}",
         "-out", KEYS / f"{name}.csr")
    tool("openssl", "x509", "-req", "-in", KEYS / f"{name}.csr", "-CA", KEYS / f"{issuer}.crt",
         "-CAkey", KEYS / f"{issuer}.key", "-set_serial", serial, "-days", days, "-sha256",
         "-extfile", signing.HERE / "extensions.cnf", "-extensions", kind, "-out", KEYS / f"{name}.crt", at=at)


def chain(name, *certificates):
    (KEYS / name).write_text("".join((KEYS / f"{c}.crt").read_text() for c in certificates))


shutil.rmtree(KEYS, ignore_errors=True)
KEYS.mkdir(parents=True, mode=0o700)
# gnupg knows the other key only as a public key, as a maintainer's keyring
# may: it cannot sign with it.
made = {
    "other-gnupg": openpgp("other-gnupg", "someone else <other@greeting.invalid>", int(time.time())),
    "gnupg": openpgp("gnupg", "greeting release check <release@greeting.invalid>", start, knows=["other-gnupg"]),
    "protected-gnupg": openpgp("protected-gnupg", "a key with a passphrase <protected@greeting.invalid>",
                               start, passphrase=os.urandom(16).hex()),
}
tool("minisign", "-G", "-W", "-p", KEYS / "minisign.pub", "-s", KEYS / "minisign.key")
tool("minisign", "-G", "-W", "-p", KEYS / "other-minisign.pub", "-s", KEYS / "other-minisign.key")
password = os.urandom(16).hex()
(KEYS / "minisign.password").write_text(password + "\n")
tool("minisign", "-G", "-p", KEYS / "encrypted-minisign.pub", "-s", KEYS / "encrypted-minisign.key",
     stdin=f"{password}\n{password}\n")

authority("ca", "greeting check authority")
issued("sub", "ca", "intermediate", "greeting check intermediate")
issued("code", "sub", "code", "greeting check code signer")
issued("tls", "sub", "tls", "greeting check TLS server")
issued("late-code", "sub", "code", "greeting check code signer made late", at=None)
issued("tsa", "ca", "timestamp", "greeting check timestamp authority")
authority("other-ca", "another authority")
issued("other-code", "other-ca", "code", "another code signer")
for leaf, *above in (("code", "sub", "ca"), ("tls", "sub", "ca"), ("late-code", "sub", "ca"),
                     ("other-code", "other-ca")):
    chain(f"{leaf}-chain.pem", leaf, *above)
chain("reversed-chain.pem", "ca", "sub", "code")
password = os.urandom(16).hex()
(KEYS / "code.password").write_text(password + "\n")
tool("openssl", "pkey", "-in", KEYS / "code.key", "-aes-256-cbc", "-passout", f"file:{KEYS / 'code.password'}",
     "-out", KEYS / "encrypted-code.key")
(KEYS / "tsa.serial").write_text("01\n")
(KEYS / "made.json").write_text(json.dumps(made, indent=2) + "\n")

for name in ("ca", "sub", "code", "tls", "late-code", "tsa", "other-ca", "other-code"):
    about = tool("openssl", "x509", "-in", KEYS / f"{name}.crt", "-noout", "-subject", "-issuer", "-dates",
                 "-nameopt", "RFC2253", "-ext", "basicConstraints,extendedKeyUsage")
    print(f"made: {name}.crt: {signing.oneline(about)}")
for name, key in made.items():
    print(f"made: OpenPGP key {name}: {key['fingerprint']}, {key['user_id']}, created {key['created']}")
print(f"keys in {KEYS}")
