#!/usr/bin/env python3
"""A small HTTPS content-delivery server for the update service tests and benchmark.

Every request must carry a signed custom policy in the query ("Policy", "Signature",
"Key-Pair-Id"); the server checks the key-pair id, the policy text (no spaces, a final
line feed, a resource matching the address as the service matches it: "*" any run of
characters, "?" any one, an expiry ahead) and the RSA-SHA1 signature with
`openssl dgst -sha1 -verify`, and answers 403 when any check fails. The address is the
request's own, its query without the signed items included. Files under /public/ stand for
an origin anyone may read (where a redirect may lead): they need no signature.

The server's clock runs ahead of the real one by the seconds in --root/clock (read on every
request), so the tests can see an address expire.

Files are served from --root. A rules file (--root/rules.json, read on every request)
can script the answers for a path, one rule per request in turn, then files again:
  status      HTTP status (default 200)
  body        literal body instead of the file
  skew        seconds: the body is a storage-service "RequestTimeTooSkewed" error document
              whose ServerTime lies that far from the real time
  server_time literal ServerTime text for the skew document
  request_time seconds: the skew document's RequestTime lies that far from the real time
  pad         that many spaces after the body
  date_skew   seconds: the Date header lies that far from the real time
  location    Location header; "{query}" becomes the request's query
  chunked     send the body in chunks without a length
  nolength    send the body without a length and close the connection
  gzip        compress the body (Content-Encoding: gzip)
  short       send that many bytes fewer, then close: announced, the full length; chunked,
              without the last chunk; with nolength, nothing tells
  stall       seconds to wait after the headers and half the body
  trickle     seconds: send the body without a length, then a space every 0.1 s that long
Each request is logged to --log as one JSON line: path, ok, reason, expiry.
The chosen port is printed on standard output as "PORT <n>".
"""
import argparse
import base64
import email.utils
import gzip
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import re
import tempfile
import threading
import time
import urllib.parse

LOCK = threading.Lock()
COUNTERS = {}


def urlsafe_b64decode(text):
    return base64.b64decode(text.replace("-", "+").replace("_", "=").replace("~", "/"), validate=True)


def verify_signature(args, policy, signature):
    with tempfile.TemporaryDirectory() as tmp:
        policy_file = os.path.join(tmp, "policy")
        signature_file = os.path.join(tmp, "signature")
        with open(policy_file, "wb") as f:
            f.write(policy)
        with open(signature_file, "wb") as f:
            f.write(signature)
        result = subprocess.run(["openssl", "dgst", "-sha1", "-verify", args.verify_key,
                                 "-signature", signature_file, policy_file],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return result.returncode == 0


def resource_matches(resource, address):
    pattern = "".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in resource)
    return re.fullmatch(pattern, address, re.S) is not None


def server_time(root):
    try:
        with open(os.path.join(root, "clock"), encoding="utf-8") as f:
            return time.time() + float(f.read())
    except (OSError, ValueError):
        return time.time()


def check_request(args, base, path, query):
    """Returns (reason or None, expiry)."""
    items = urllib.parse.parse_qsl(query, keep_blank_values=True)
    names = [name for name, _ in items]
    if names[-3:] != ["Policy", "Signature", "Key-Pair-Id"]:
        return "query items " + ",".join(names), None
    values = dict(items)
    if values["Key-Pair-Id"] != args.key_pair_id:
        return "key-pair id", None
    try:
        policy = urlsafe_b64decode(values["Policy"])
        signature = urlsafe_b64decode(values["Signature"])
    except ValueError:
        return "base64", None
    if b" " in policy or not policy.endswith(b"\n") or policy.endswith(b"\n\n"):
        return "policy layout", None
    try:
        statement = json.loads(policy)["Statement"][0]
        resource = statement["Resource"]
        expiry = statement["Condition"]["DateLessThan"]["AWS:EpochTime"]
    except (ValueError, KeyError, IndexError, TypeError):
        return "policy text", None
    if not isinstance(expiry, int):
        return "expiry type", None
    own_query = "&".join(query.split("&")[:-3])
    address = base + path.lstrip("/") + ("?" + own_query if own_query else "")
    if not isinstance(resource, str) or not resource_matches(resource, address):
        return "resource " + str(resource), expiry
    if expiry <= server_time(args.root):
        return "expired", expiry
    if not verify_signature(args, policy, signature):
        return "signature", expiry
    return None, expiry


def next_rule(root, path):
    try:
        with open(os.path.join(root, "rules.json"), encoding="utf-8") as f:
            rules = json.load(f).get(path, [])
    except (OSError, ValueError):
        rules = []
    with LOCK:
        index = COUNTERS.get(path, 0)
        COUNTERS[path] = index + 1
    return rules[index] if index < len(rules) else {}


def skew_document(rule):
    now = time.time()
    request_time = time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(now + rule.get("request_time", 0)))
    server_time = rule.get("server_time") or time.strftime("%Y-%m-%dT%H:%M:%SZ",
                                                           time.gmtime(now + rule["skew"]))
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>RequestTimeTooSkewed</Code>"
            "<Message>The difference between the request time and the current time is too large.</Message>"
            "<RequestTime>%s</RequestTime><ServerTime>%s</ServerTime><MaxAllowedSkewMilliseconds>900000"
            "</MaxAllowedSkewMilliseconds></Error>" % (request_time, server_time)).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.request = self.server.context.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, *args):
        pass

    def log(self, **entry):
        with LOCK, open(self.server.args.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def do_GET(self):
        args = self.server.args
        parts = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parts.path)
        if path.startswith("/public/"):
            reason, expiry = None, None
        else:
            reason, expiry = check_request(args, self.server.base, parts.path, parts.query)
        self.log(path=path, ok=reason is None, reason=reason, expiry=expiry)
        if reason is not None:
            self.send_body(403, b"<Error><Code>AccessDenied</Code></Error>", {})
            return
        rule = next_rule(args.root, path)
        status = rule.get("status", 200)
        headers = {}
        if "location" in rule:
            headers["Location"] = rule["location"].replace("{query}", parts.query)
        if "date_skew" in rule:
            headers["Date"] = email.utils.formatdate(time.time() + rule["date_skew"], usegmt=True)
        if "skew" in rule or "server_time" in rule:
            body = skew_document(rule)
        elif "body" in rule:
            body = rule["body"].encode()
        else:
            file_path = os.path.join(args.root, path.lstrip("/"))
            if ".." in path.split("/") or not os.path.isfile(file_path):
                self.send_body(404, b"<Error><Code>NoSuchKey</Code></Error>", headers)
                return
            if status == 200 and not rule:
                self.send_file(file_path)
                return
            with open(file_path, "rb") as f:
                body = f.read()
        self.send_body(status, body, headers, rule)

    def send_file(self, file_path):
        size = os.path.getsize(file_path)
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(file_path, "rb") as f:
            while True:
                block = f.read(1 << 20)
                if not block:
                    break
                self.wfile.write(block)

    def send_body(self, status, body, headers, rule=None):
        rule = rule or {}
        body = body + b" " * rule.get("pad", 0)
        if rule.get("gzip"):
            body = gzip.compress(body)
            headers["Content-Encoding"] = "gzip"
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        if rule.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            sent = body[:len(body) - rule.get("short", 0)]
            for start in range(0, len(sent), 7):
                chunk = sent[start:start + 7]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            if "short" in rule:
                self.close_connection = True
                return
            self.wfile.write(b"0\r\n\r\n")
            return
        if rule.get("nolength") or "trickle" in rule:
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[:len(body) - rule.get("short", 0)])
            end = time.time() + rule.get("trickle", 0)
            while time.time() < end:
                self.wfile.write(b" ")
                self.wfile.flush()
                time.sleep(0.1)
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if "stall" in rule:
            self.wfile.write(body[:len(body) // 2])
            time.sleep(rule["stall"])
            self.close_connection = True
            return
        if "short" in rule:
            self.wfile.write(body[:max(0, len(body) - rule["short"])])
            self.close_connection = True
            return
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped connections are part of the tests


def exit_with_parent():
    """Ends the server when the process that started it is gone, however it ended."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--verify-key", required=True)
    parser.add_argument("--key-pair-id", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.args = args
    server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server.context.load_cert_chain(args.cert, args.key)
    port = server.server_address[1]
    server.base = "https://127.0.0.1:%d/" % port
    threading.Thread(target=exit_with_parent, daemon=True).start()
    print("PORT %d" % port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
