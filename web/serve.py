#!/usr/bin/env python3
"""Serves the built page as a static host should (scripts/web --serve, scripts/web-check).

    serve.py SITE_DIR PORT [--isolate]

- Types: .wasm as application/wasm (the browser compiles it while it downloads only
  then), .webmanifest as application/manifest+json, .js as text/javascript.
- Compression: a file with a gzipped copy beside it (NAME.gz, made by scripts/web) is
  sent as that copy with Content-Encoding gzip to a browser that accepts it.
- Caching: every answer is "no-cache": the browser keeps what it fetched but asks
  each time whether it changed (a 304 costs no body), so a new build is seen at once and
  the service worker's install is served from the browser's cache, not a second download.
- --isolate adds the cross-origin isolation headers, which give the page a fine clock
  (the check measures frame costs with it).
PORT 0 takes a free port; the port is printed as "serving on port N".
"""
import functools
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".ogg": "audio/ogg",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    isolate = False

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], "application/octet-stream")

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        gz = path + ".gz"
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (accepts and os.path.isfile(gz) and os.path.isfile(path)):
            return super().send_head()
        # The compressed copy, under the original's type and validator.
        stat = os.stat(path)
        etag = '"%x-%x"' % (int(stat.st_mtime), stat.st_size)
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return None
        f = open(gz, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("ETag", etag)
        self.end_headers()
        return f

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        if self.isolate:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.log_date_time_string(), fmt % args))


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: serve.py SITE_DIR PORT [--isolate]")
    site, port = sys.argv[1], int(sys.argv[2])
    Handler.isolate = "--isolate" in sys.argv[3:]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
    print("serving on port", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
