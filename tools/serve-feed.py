#!/usr/bin/env python3
"""Serves a promotion feed folder on this machine, on a free port, for a game to fetch.

    tools/serve-feed.py assets/crosspromo/sample-feed > port.txt &

The first line written is the port. Addresses in the feed that name the sample's own place
(http://127.0.0.1:8000/) are rewritten to the port actually taken, so that several servers can run
side by side (parallel tests). Runs until stopped.
"""

import functools
import http.server
import sys

SAMPLE_BASE = b"http://127.0.0.1:8000/"


class FeedHandler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.endswith(".xml"):
            try:
                with open(self.translate_path(self.path), "rb") as f:
                    body = f.read()
            except OSError:
                self.send_error(404)
                return
            base = f"http://127.0.0.1:{self.server.server_port}/".encode()
            body = body.replace(SAMPLE_BASE, base)
            self.send_response(200)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def log_message(self, *args):
        pass  # quiet: the game's trace says what it fetched


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    handler = functools.partial(FeedHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
