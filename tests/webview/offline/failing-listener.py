#!/usr/bin/env python3
"""failing-listener.py KIND PORT: a listener on 127.0.0.1:PORT that fails every
connection in a way an HTTP server cannot show:

    reset    reads the request, then resets the connection
    bad-tls  speaks TLS with a certificate no client trusts (self-signed,
             made afresh)

Prints "listening" once it accepts connections.
"""
import os
import socket
import ssl
import struct
import subprocess
import sys
import tempfile


def main():
    kind, port = sys.argv[1], int(sys.argv[2])
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)

    context = None
    if kind == "bad-tls":
        folder = tempfile.mkdtemp()
        key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
    elif kind != "reset":
        sys.exit("unknown kind " + kind)

    print("listening", flush=True)
    while True:
        connection, _ = listener.accept()
        try:
            if context is not None:
                # The client gives up on the certificate during the handshake.
                context.wrap_socket(connection, server_side=True).close()
                continue
            connection.recv(65536)
            # A zero linger time makes close send a reset instead of a FIN.
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except (OSError, ssl.SSLError):
            pass
        connection.close()


if __name__ == "__main__":
    main()
