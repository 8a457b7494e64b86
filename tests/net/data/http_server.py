#!/usr/bin/env python3
"""A small HTTP server for the HTTP tests and the benchmark, on 127.0.0.1.

Prints the port it listens on as the first line of its output, then serves
until it is ended. Paths:
  /text300   300 bytes of known text        /zero     "ab", a zero byte, "cd"
  /ten       10 bytes                       /empty    an empty 200 answer
  /missing   404 with a short text          /redirect 302 to /text300
  /echo      the request: method, X- headers in order, content type, body
  /chunks    3000 bytes in three parts with pauses, a header given twice
  /claim     announces 2000000000 bytes, sends 10, waits, closes
  /slow      answers nothing for a long while
"""
import http.server
import sys
import time

TEXT300 = bytes((ord("a") + i % 26) for i in range(300))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this each answer
    # on a kept-alive connection waits for the client's delayed ACK.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def answer(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def echo(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        lines = [self.command]
        lines += [f"{k}={v}" for k, v in self.headers.items() if k.lower().startswith("x-")]
        lines.append("type=" + self.headers.get("Content-Type", ""))
        lines.append("body=" + body.decode("utf-8", "replace"))
        self.answer(200, "\n".join(lines).encode())

    def handle_any(self):
        path = self.path.split("?")[0]
        if path == "/text300":
            self.answer(200, TEXT300, [("X-Kind", "text")])
        elif path == "/zero":
            self.answer(200, b"ab\0cd")
        elif path == "/ten":
            self.answer(200, b"0123456789")
        elif path == "/empty":
            self.answer(200, b"")
        elif path == "/missing":
            self.answer(404, b"no such file")
        elif path == "/redirect":
            self.answer(302, b"", [("Location", "/text300")])
        elif path == "/echo":
            self.echo()
        elif path == "/chunks":
            self.send_response(200)
            self.send_header("X-Dup", "first")
            self.send_header("X-Dup", "second")
            self.send_header("Content-Length", "3000")
            self.end_headers()
            for part in range(3):
                self.wfile.write(bytes([ord("A") + part]) * 1000)
                self.wfile.flush()
                time.sleep(0.3)
        elif path == "/claim":
            self.send_response(200)
            self.send_header("Content-Length", "2000000000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(1.5)
            self.close_connection = True
        elif path == "/slow":
            time.sleep(30)
        else:
            self.answer(404, b"unknown path")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = handle_any


class Server(http.server.ThreadingHTTPServer):
    # Room for a few hundred clients connecting at once (the benchmark).
    request_queue_size = 512


def main():
    server = Server(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
