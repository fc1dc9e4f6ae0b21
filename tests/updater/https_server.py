#!/usr/bin/env python3
"""Loopback HTTPS (and plain HTTP) server for the updater tests; no network.

  https_server.py start STATE_DIR   makes a throw-away CA and a certificate for 127.0.0.1 and
                                    localhost, starts the servers in the background and writes
                                    STATE_DIR/{ca.pem,port,http_port,pid}; files to serve go to
                                    STATE_DIR/files/
  https_server.py stop STATE_DIR    ends the servers started there

Routes (NAME is a file in STATE_DIR/files):
  /file/NAME              the file with its Content-Length
  /nolength/NAME          the file without a length, ended by closing the connection
  /badlength/NAME         Content-Length "12a", then the whole file
  /plus/NAME              Content-Length "+<n>"
  /truncated/NAME         the full length announced, half the file sent
  /held/NAME              the file with its length, its second half only once NAME.go exists
                          (NAME.sent tells that the first half went)
                          in STATE_DIR/files (at most 30 s)
  /chunked/NAME           chunked transfer coding in 4 KiB pieces
  /status/CODE            that status, no body
  /html                   200 with an HTML page
  /big                    200 with 2 MiB of JSON-looking bytes
  /stall                  headers, then nothing for 30 s
  /redirect/N/REST        N redirects, then /REST
  /to-http/REST           redirect to http://127.0.0.1:<http port>/REST
  /to-localhost/REST      redirect to https://localhost:<port>/REST (another host name)
"""
import http.server
import os
import signal
import socketserver
import ssl
import subprocess
import sys
import threading
import time


def make_certificates(state):
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    ca_key, ca = os.path.join(state, "ca.key"), os.path.join(state, "ca.pem")
    key, csr, cert = (os.path.join(state, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(state, "san.ext")
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
        "-days", "2", "-subj", "/CN=Tovrin Test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
        "-days", "2", "-extfile", ext)
    return cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    state = ""
    ports = {}

    def log_message(self, *args):
        pass

    def body_of(self, name):
        with open(os.path.join(self.state, "files", os.path.basename(name)), "rb") as f:
            return f.read()

    def send(self, status, body=b"", headers=(), length=True):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def redirect(self, location):
        self.send(302, headers=[("Location", location)])

    def do_GET(self):
        parts = self.path.lstrip("/").split("/", 1)
        route, rest = parts[0], parts[1] if len(parts) > 1 else ""
        try:
            if route == "file":
                self.send(200, self.body_of(rest))
                self.wfile.flush()
                # NAME.served tells that the whole file went.
                served = os.path.join(self.state, "files", os.path.basename(rest) + ".served")
                open(served, "w").close()
            elif route == "nolength":
                self.close_connection = True
                self.send(200, self.body_of(rest), headers=[("Connection", "close")], length=False)
            elif route == "badlength":
                self.close_connection = True
                self.send(200, self.body_of(rest),
                          headers=[("Content-Length", "12a"), ("Connection", "close")], length=False)
            elif route == "plus":
                body = self.body_of(rest)
                self.send(200, body, headers=[("Content-Length", "+%d" % len(body))], length=False)
            elif route == "truncated":
                body = self.body_of(rest)
                self.close_connection = True
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
            elif route == "held":
                body = self.body_of(rest)
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                sent = os.path.join(self.state, "files", os.path.basename(rest) + ".sent")
                open(sent, "w").close()
                go = os.path.join(self.state, "files", os.path.basename(rest) + ".go")
                for _ in range(600):
                    if os.path.exists(go):
                        break
                    time.sleep(0.05)
                self.wfile.write(body[len(body) // 2 :])
            elif route == "chunked":
                body = self.body_of(rest)
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for i in range(0, len(body), 4096):
                    piece = body[i : i + 4096]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            elif route == "status":
                self.send(int(rest))
            elif route == "html":
                self.send(200, b"<!doctype html><html><body>Not here</body></html>",
                          headers=[("Content-Type", "text/html")])
            elif route == "big":
                self.send(200, b'{"version":"9.9.9","notes":"' + b"x" * (2 << 20) + b'"}')
            elif route == "stall":
                self.send_response(200)
                self.send_header("Content-Length", "100")
                self.end_headers()
                self.wfile.flush()
                time.sleep(30)
            elif route == "redirect":
                n, target = rest.split("/", 1)
                n = int(n)
                self.redirect("/redirect/%d/%s" % (n - 1, target) if n > 1 else "/" + target)
            elif route == "to-http":
                self.redirect("http://127.0.0.1:%d/%s" % (self.ports["http"], rest))
            elif route == "to-localhost":
                self.redirect("https://localhost:%d/%s" % (self.ports["https"], rest))
            else:
                self.send(404)
        except (FileNotFoundError, IsADirectoryError):
            self.send(404)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start(state):
    os.makedirs(os.path.join(state, "files"), exist_ok=True)
    cert, key = make_certificates(state)
    Handler.state = state
    https = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    https.socket = context.wrap_socket(https.socket, server_side=True)
    plain = Server(("127.0.0.1", 0), Handler)
    Handler.ports = {"https": https.server_address[1], "http": plain.server_address[1]}

    if os.fork() > 0:
        return  # the parent leaves once the child has written its files
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    for name, value in (("port", https.server_address[1]), ("http_port", plain.server_address[1]),
                        ("pid", os.getpid())):
        with open(os.path.join(state, name + ".tmp"), "w") as f:
            f.write(str(value))
        os.rename(os.path.join(state, name + ".tmp"), os.path.join(state, name))
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    https.serve_forever()


def wait_ready(state):
    for _ in range(200):
        if os.path.exists(os.path.join(state, "pid")):
            return
        time.sleep(0.05)
    sys.exit("server did not start")


def stop(state):
    try:
        with open(os.path.join(state, "pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
    except (FileNotFoundError, ProcessLookupError):
        pass


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    if sys.argv[1] == "start":
        start(sys.argv[2])
        wait_ready(sys.argv[2])
    else:
        stop(sys.argv[2])
