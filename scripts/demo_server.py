#!/usr/bin/env python3
"""The demo's receiving server: prints every document the gateway posts.

Listens on 127.0.0.1 (a free port unless one is given), writes the port it
took to the file named by --port-file, answers every request with 200 "OK",
and prints each request's method, path, content type and body.
"""
import argparse
import http.server
import json
import sys
import time


class Receiver(http.server.BaseHTTPRequestHandler):
    count = 0

    def _receive(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace")
        Receiver.count += 1
        stamp = time.strftime("%H:%M:%S")
        print(f"\n=== document {Receiver.count} received {stamp}: {self.command} {self.path} "
              f"({self.headers.get('Content-Type', '')}, {length} bytes)")
        text = body.strip()
        try:
            print(json.dumps(json.loads(text), indent=2))
        except ValueError:
            print(text)
        sys.stdout.flush()
        reply = b"OK"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_POST = _receive
    do_GET = _receive
    do_PUT = _receive

    def log_message(self, *args):
        pass  # the documents are the output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    server = http.server.HTTPServer(("127.0.0.1", args.port), Receiver)
    with open(args.port_file, "w") as f:
        f.write(str(server.server_address[1]))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
