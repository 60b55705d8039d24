#!/usr/bin/env python3
"""The service's abuse figures, measured from outside on loopback.

Starts build/<preset>/vornglade-service on a fresh database on an ephemeral
port, then, each hostile client on its own 127.x.y.z address:
  - 200 connections of wrong-password sign-ins while 30 legitimate sign-ins
    are made from another address (their statuses);
  - the guesses a second that reach the password check on one account;
  - 4,096 idle sockets from one address while another address asks (status);
  - new guests from one address in a burst (how many are made);
  - a right-to-left override in a name, GET /test/faults.
Prints one line per figure.

    tools/abuse_figures.py [preset]   (release by default)
"""
import http.client
import json
import os
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADERS = {"Content-Type": "application/json", "X-Vornglade-Client-Version": "0.23.0",
           "X-Vornglade-Protocol-Version": "3", "X-Vornglade-Platform": "desktop"}


def call(port, source, method, path, body=None, timeout=20):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout, source_address=(source, 0))
    try:
        conn.request(method, path, body=json.dumps(body) if body is not None else None, headers=HEADERS)
        res = conn.getresponse()
        res.read()
        return res.status, res.getheader("Retry-After")
    except OSError:
        return 0, None
    finally:
        conn.close()


def login(name, password):
    return {"device_id": "dev-" + name, "username": name, "password": password}


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 20000), hard))
    preset = sys.argv[1] if len(sys.argv) > 1 else "release"
    exe = os.path.join(ROOT, "build", preset, "vornglade-service")
    folder = tempfile.mkdtemp(prefix="vornglade-abuse-")
    env = dict(os.environ, VORNGLADE_USER_DIR=folder)
    log = open(os.path.join(folder, "service.log"), "w")
    service = subprocess.Popen([exe, "--port", "0", "--quiet", "--db", os.path.join(folder, "s.sqlite3")],
                               stdout=subprocess.PIPE, stderr=log, env=env, text=True)
    try:
        port = int(service.stdout.readline().rsplit(":", 1)[1])
        for name in ("victim", "bystander"):
            call(port, "127.0.0.1", "POST", "/account/register", login(name, "right password of " + name))

        # 200 connections guessing while 30 legitimate sign-ins are made.
        stop = threading.Event()
        guesses = {}
        lock = threading.Lock()

        def guesser(n):
            i = 0
            while not stop.is_set():
                status, _ = call(port, "127.0.0.50", "POST", "/account/login", login("victim", "guess %d-%d" % (n, i)))
                with lock:
                    guesses[status] = guesses.get(status, 0) + 1
                i += 1
        threads = [threading.Thread(target=guesser, args=(n,)) for n in range(200)]
        for t in threads:
            t.start()
        time.sleep(1.0)
        legit = {}
        for _ in range(30):
            status, _ = call(port, "127.0.0.1", "POST", "/account/login",
                             login("bystander", "right password of bystander"))
            legit[status] = legit.get(status, 0) + 1
        owner, _ = call(port, "127.0.0.2", "POST", "/account/login", login("victim", "right password of victim"))
        started = time.time()
        with lock:
            wrong_before = guesses.get(401, 0)
        time.sleep(5.0)
        with lock:
            wrong_rate = (guesses.get(401, 0) - wrong_before) / (time.time() - started)
        stop.set()
        for t in threads:
            t.join()
        print("30 legitimate sign-ins during 200 guessing connections: statuses %s" % legit)
        print("the victim's own sign-in from another address during the guessing: %d" % owner)
        print("guesser's answers: %s; wrong-password checks a second after the first second: %.1f"
              % (guesses, wrong_rate))

        # 4,096 idle sockets from one address.
        held = []
        for _ in range(4096):
            s = socket.socket()
            try:
                s.bind(("127.0.0.60", 0))
                s.connect(("127.0.0.1", port))
                held.append(s)
            except OSError:
                s.close()
                break
        time.sleep(0.5)
        other = [call(port, "127.0.0.61", "GET", "/client/version?version=0.23.0&platform=desktop&protocol=3")[0]
                 for _ in range(20)]
        print("%d idle sockets held from one address: another address's 20 version checks: %s"
              % (len(held), {s: other.count(s) for s in set(other)}))
        for s in held:
            s.close()

        # New guests from one address.
        made = 0
        refused = None
        for n in range(100):
            status, retry = call(port, "127.0.0.70", "POST", "/guest/session",
                                 {"device_id": "dev-g", "guest_key": "%064x" % (n + 1), "name": "Wanderer"})
            if status == 200:
                made += 1
            elif refused is None:
                refused = (status, retry)
        print("new guests from one address in a burst of 100: %d made; the first refusal %s" % (made, refused))

        status, _ = call(port, "127.0.0.80", "POST", "/guest/session",
                         {"device_id": "dev-n", "guest_key": "f" * 64, "name": "\u202eevil"})
        print("a name with a right-to-left override: %d" % status)
        print("GET /test/faults without the fault switch: %d" % call(port, "127.0.0.80", "GET", "/test/faults")[0])
    finally:
        service.terminate()
        service.wait()


if __name__ == "__main__":
    main()
