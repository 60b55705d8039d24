#!/usr/bin/env python3
"""Load test of the service at scale, on this machine only (127.0.0.1).

Starts a throw-away PostgreSQL cluster, N vornglade-service nodes over one
database and nginx in front of them (tools/nginx), then runs a bounded number
of simulated players for a bounded time through nginx: guest sessions,
heartbeats, friend lists and requests, economy reads, and pairs of players in
a lobby whose match sockets relay input. Prints requests/s, messages/s,
p50/p99 latency and errors per node.

  tools/load/service_load.py [--service build/release/vornglade-service]
                             [--nodes 3] [--clients 200] [--seconds 30] [--kill-node n2]

With --kill-node one node is killed (SIGKILL) half way through; the players
of its matches reconnect and must be told the match ended, and every friend
request the service confirmed (answered 200) must be in the database.
Everything it started is stopped at the end.
"""
import argparse
import asyncio
import base64
import json
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADERS = {"X-Vornglade-Client-Version": "0.23.0", "X-Vornglade-Protocol-Version": "3",
           "X-Vornglade-Platform": "desktop"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Stats:
    def __init__(self):
        self.by_node = {}  # node -> {"lat": [], "errors": 0, "requests": 0}
        self.ws_sent = 0
        self.ws_received = 0
        self.ws_ended = 0       # sockets told the match ended (close 4004)
        self.ws_broken = 0      # sockets that failed otherwise
        self.confirmed = []     # (from account, to username) friend requests answered 200
        self.unreached = 0      # requests without any answer
        self.by_kind = {}       # "GET /friends" -> [latencies]
        self.sockets_on = {}    # node named by the endpoint -> match sockets
        self.statuses = {}      # refused statuses -> count

    def add_kind(self, kind, ms, status):
        self.by_kind.setdefault(kind, []).append(ms)
        if not 200 <= status < 300:
            key = f"{kind} -> {status}"
            self.statuses[key] = self.statuses.get(key, 0) + 1

    def add(self, node, ms, ok):
        row = self.by_node.setdefault(node, {"lat": [], "errors": 0, "requests": 0})
        row["requests"] += 1
        row["lat"].append(ms)
        if not ok:
            row["errors"] += 1


class Http:
    """One keep-alive HTTP/1.1 connection to nginx."""

    def __init__(self, port, stats, nodes_by_addr):
        self.port, self.stats, self.nodes = port, stats, nodes_by_addr
        self.reader = self.writer = None

    async def call(self, method, path, body=None, token=""):
        data = b"" if body is None else json.dumps(body).encode()
        head = [f"{method} {path} HTTP/1.1", "Host: 127.0.0.1", f"Content-Length: {len(data)}"]
        if body is not None:
            head.append("Content-Type: application/json")
        if token:
            head.append(f"Authorization: Bearer {token}")
        head += [f"{k}: {v}" for k, v in HEADERS.items()]
        raw = ("\r\n".join(head) + "\r\n\r\n").encode() + data
        start = time.monotonic()
        for attempt in range(2):
            try:
                if self.writer is None:
                    self.reader, self.writer = await asyncio.open_connection("127.0.0.1", self.port)
                self.writer.write(raw)
                await self.writer.drain()
                status_line = await asyncio.wait_for(self.reader.readline(), 10)
                if not status_line:
                    raise ConnectionError("closed")
                status = int(status_line.split()[1])
                length, upstream = 0, "nginx"
                while True:
                    line = (await self.reader.readline()).decode("latin-1").strip()
                    if not line:
                        break
                    name, _, value = line.partition(":")
                    if name.lower() == "content-length":
                        length = int(value.strip())
                    elif name.lower() == "x-vornglade-upstream":
                        upstream = value.strip().split(",")[-1].strip()
                payload = await self.reader.readexactly(length) if length else b""
                ms = (time.monotonic() - start) * 1000
                # A refusal (4xx) is an answer; an error is a failure of the service (5xx).
                self.stats.add(self.nodes.get(upstream, upstream), ms, status < 500)
                self.stats.add_kind(f"{method} {path}", ms, status)
                try:
                    return status, json.loads(payload or b"{}")
                except ValueError:
                    return status, {}
            except (OSError, ConnectionError, asyncio.TimeoutError, asyncio.IncompleteReadError, ValueError, IndexError):
                self.close()
                if attempt == 1:
                    self.stats.unreached += 1
                    return 0, {}
        return 0, {}

    def close(self):
        if self.writer:
            self.writer.close()
        self.reader = self.writer = None


class Ws:
    """A minimal WebSocket client (text frames, masked as clients must)."""

    async def open(self, port, target):
        self.reader, self.writer = await asyncio.open_connection("127.0.0.1", port)
        key = base64.b64encode(os.urandom(16)).decode()
        self.writer.write((f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        await self.writer.drain()
        status = int((await asyncio.wait_for(self.reader.readline(), 10)).split()[1])
        while (await self.reader.readline()).strip():
            pass
        return status == 101

    async def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n))
        self.writer.write(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
        await self.writer.drain()

    async def recv(self):
        """(opcode, payload); opcode 8 is a close with its code first."""
        b0, b1 = await self.reader.readexactly(2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack(">H", await self.reader.readexactly(2))[0]
        elif n == 127:
            n = struct.unpack(">Q", await self.reader.readexactly(8))[0]
        return b0 & 0x0F, await self.reader.readexactly(n)

    def close(self):
        self.writer.close()


async def player(i, args, port, stats, nodes, deadline, lobbies, usernames):
    try:
        await play(i, args, port, stats, nodes, deadline, lobbies, usernames)
    finally:
        # A partner never waits for a lobby that will not come.
        if i % 2 == 0 and i < args.match_players and not lobbies[i // 2].done():
            lobbies[i // 2].set_result(None)


async def play(i, args, port, stats, nodes, deadline, lobbies, usernames):
    http = Http(port, stats, nodes)
    device = f"load-device-{i}"
    if i < args.accounts:
        # Password hashing is paced per address (everything comes from nginx
        # here): a refused registration waits and tries again, as a player would.
        for _ in range(20):
            status, body = await http.call("POST", "/account/register",
                                           {"device_id": device, "username": usernames[i], "password": f"load-password-{i}"})
            if status != 429:
                break
            await asyncio.sleep(0.5 + random.random())
    else:
        status, body = await http.call("POST", "/guest/session",
                                       {"device_id": device, "guest_key": os.urandom(32).hex(), "name": f"Wanderer-{i}"})
    token = (body.get("session") or {}).get("token", "")
    account = (body.get("account") or {}).get("account_id", "")
    if not token:
        http.close()
        return
    in_match = i < args.match_players
    pair = i // 2
    ws_task = None
    if in_match:
        if i % 2 == 0:
            status, created = await http.call("POST", "/lobbies", seat(device, i), token)
            lobby = (created.get("lobby") or {}).get("id", "")
            lobbies[pair].set_result((lobby, created.get("endpoint", "/match")) if status == 200 else None)
            target = (lobby, created.get("endpoint", "/match"), created.get("ws_token", "")) if status == 200 else None
        else:
            try:
                made = await asyncio.wait_for(asyncio.shield(lobbies[pair]), max(1.0, deadline - time.monotonic()))
            except asyncio.TimeoutError:
                made = None
            target = None
            if made:
                join = seat(device, i)
                join["lobby_id"] = made[0]
                status, joined = await http.call("POST", "/lobbies/join", join, token)
                if status == 200:
                    target = (made[0], joined.get("endpoint", "/match"), joined.get("ws_token", ""))
        if target:
            ws_task = asyncio.create_task(match_socket(port, device, target, stats, deadline))
    tick = 0
    while time.monotonic() < deadline:
        tick += 1
        await http.call("POST", "/account/heartbeat", {}, token)
        if tick % 3 == 0:
            await http.call("GET", "/friends", token=token)
        if tick % 5 == 1:
            await http.call("GET", "/profile", token=token)
        if tick % 5 == 3:
            await http.call("GET", "/auction", token=token)
        if i < args.accounts and tick % 4 == 2:
            other = usernames[random.randrange(args.accounts)]
            if other != usernames[i]:
                s, _ = await http.call("POST", "/friends/request", {"username": other}, token)
                if s == 200:
                    stats.confirmed.append((account, other))
        await asyncio.sleep(args.beat + random.random() * 0.1)
    if ws_task:
        await ws_task
    http.close()


def seat(device, i):
    return {"device_id": device, "name": f"Load{i}", "hero": i % 2, "dungeon": 0,
            "party": {"roster_schema": 1, "max_players": 2}}


async def match_socket(port, device, target, stats, deadline):
    lobby, endpoint, token = target
    node = endpoint.rsplit("/", 1)[-1]
    stats.sockets_on[node] = stats.sockets_on.get(node, 0) + 1
    query = f"?lobby_id={lobby}&device_id={device}&token={token}&client_version=0.23.0&protocol=3"
    seq = 0
    reconnects = 0
    while time.monotonic() < deadline and reconnects < 30:
        ws = Ws()
        try:
            if not await ws.open(port, endpoint + query):
                stats.ws_broken += 1
                reconnects += 1
                await asyncio.sleep(1.0)
                continue

            async def reader():
                while True:
                    op, payload = await ws.recv()
                    if op == 8:
                        return struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 1005
                    if op == 1:
                        stats.ws_received += 1

            read = asyncio.create_task(reader())
            while time.monotonic() < deadline and not read.done():
                seq += 1
                await ws.send(json.dumps({"type": "input", "seq": seq, "x": 0.5, "y": -0.5,
                                          "px": float(seq % 500), "py": 10.0}))
                stats.ws_sent += 1
                await asyncio.sleep(0.1)
            if read.done():
                code = read.result()
                if code == 4004:
                    stats.ws_ended += 1
                    return
                reconnects += 1
                await asyncio.sleep(1.0)  # the game's first reconnect comes after a second
            else:
                read.cancel()
                ws.close()
                return
        except (OSError, asyncio.IncompleteReadError, asyncio.TimeoutError, ValueError, IndexError):
            stats.ws_broken += 1
            reconnects += 1
            await asyncio.sleep(1.0)
        finally:
            try:
                ws.close()
            except Exception:
                pass


def pct(values, p):
    if not values:
        return 0.0
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--service", default=os.path.join(ROOT, "build/release/vornglade-service"))
    ap.add_argument("--nodes", type=int, default=3)
    ap.add_argument("--clients", type=int, default=200)
    ap.add_argument("--accounts", type=int, default=30, help="players with usernames (friend requests)")
    ap.add_argument("--match-players", type=int, default=60, help="players in two-seat matches")
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--beat", type=float, default=1.0, help="seconds between a player's request rounds")
    ap.add_argument("--kill-node", default="", help="a node to kill half way, e.g. n2")
    args = ap.parse_args()
    args.clients = max(2, min(args.clients, 2000))
    args.seconds = max(5.0, min(args.seconds, 300.0))
    args.nodes = max(1, min(args.nodes, 8))
    args.accounts = min(args.accounts, args.clients)
    args.match_players = min(args.match_players - args.match_players % 2, args.clients - args.clients % 2)
    if not os.access(args.service, os.X_OK):
        sys.exit(f"no service at {args.service} (build it, or give --service)")

    work = tempfile.mkdtemp(prefix="vornglade-load-")
    os.chmod(work, 0o755)
    state = os.path.join(work, "pg-state")
    procs = []
    try:
        out = subprocess.run([os.path.join(ROOT, "tools/postgres/test_cluster.sh"), "start", state],
                             capture_output=True, text=True).stdout
        if not os.path.exists(state):
            sys.exit("load test: " + out.strip())
        base, bindir = open(state).read().split("\n")[:2]
        subprocess.run([bindir + "/psql", "-X", "-q", "-d", base + "postgres", "-c", "CREATE DATABASE vornglade"], check=True)
        url = base + "vornglade"
        nodes, names = {}, []
        for n in range(1, args.nodes + 1):
            name = f"n{n}"
            port = free_port()
            folder = os.path.join(work, name)
            os.makedirs(folder)
            env = dict(os.environ, VORNGLADE_USER_DIR=folder)
            log = open(os.path.join(folder, "service.log"), "w")
            p = subprocess.Popen([args.service, "--bind", "127.0.0.1", "--port", str(port), "--db", url,
                                  "--node", name, "--quiet", "--threads", "2", "--guests-per-hour", "0",
                                  "--requests-per-second", "1000000", "--connections-per-address", "100000"],
                                 stdout=subprocess.PIPE, stderr=log, env=env, text=True)
            procs.append(p)
            line = p.stdout.readline()
            if "listening" not in line:
                sys.exit(f"node {name} did not start: see {folder}/service.log")
            nodes[f"127.0.0.1:{port}"] = name
            names.append((name, port, p))
        front = free_port()
        prefix = os.path.join(work, "nginx")
        os.makedirs(prefix)
        os.chmod(prefix, 0o777)
        conf = subprocess.run([os.path.join(ROOT, "tools/nginx/render.sh"), f"127.0.0.1:{front}", prefix] +
                              [f"{n}=127.0.0.1:{port}" for n, port, _ in names], capture_output=True, text=True, check=True).stdout
        with open(os.path.join(prefix, "vornglade.conf"), "w") as f:
            f.write(conf)
        nginx = subprocess.Popen(["nginx", "-p", prefix, "-c", os.path.join(prefix, "vornglade.conf"), "-g", "daemon off;"],
                                 stderr=open(os.path.join(prefix, "stderr.log"), "w"))
        procs.append(nginx)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", front), 0.2).close()
                break
            except OSError:
                time.sleep(0.05)

        stats = Stats()
        killed = {}

        async def run():
            loop = asyncio.get_running_loop()
            start = time.monotonic()
            deadline = start + args.seconds
            lobbies = [loop.create_future() for _ in range(args.clients // 2 + 1)]
            usernames = [f"load_player_{i}" for i in range(args.clients)]
            tasks = [asyncio.create_task(player(i, args, front, stats, nodes, deadline, lobbies, usernames))
                     for i in range(args.clients)]
            if args.kill_node:
                await asyncio.sleep(args.seconds / 2)
                for name, _, p in names:
                    if name == args.kill_node:
                        p.send_signal(signal.SIGKILL)
                        killed["at"] = time.monotonic() - start
            await asyncio.wait_for(asyncio.gather(*tasks), args.seconds + 60)
            return time.monotonic() - start

        elapsed = asyncio.run(run())
        # What the service confirmed must be in the database.
        lost = 0
        if stats.confirmed:
            rows = subprocess.run([bindir + "/psql", "-X", "-At", "-d", url, "-c",
                                   # A request the other side had already made becomes a friendship.
                                   "SELECT r.from_account || ' ' || a.username FROM friend_requests r "
                                   "JOIN accounts a ON a.id = r.to_account UNION "
                                   "SELECT f.account_id || ' ' || a.username FROM friendships f "
                                   "JOIN accounts a ON a.id = f.friend_id"],
                                  capture_output=True, text=True).stdout.split("\n")
            present = set(tuple(r.split(" ", 1)) for r in rows if r)
            lost = sum(1 for c in set(stats.confirmed) if c not in present)
        total = sum(r["requests"] for r in stats.by_node.values())
        print(f"vornglade load test: {args.nodes} nodes behind nginx, {args.clients} players "
              f"({args.match_players} in matches), {elapsed:.1f} s" +
              (f", node {args.kill_node} killed at {killed.get('at', 0):.1f} s" if args.kill_node else ""))
        print(f"{'node':10} {'requests':>9} {'req/s':>8} {'p50 ms':>8} {'p99 ms':>8} {'5xx':>7}")
        for node in sorted(stats.by_node):
            r = stats.by_node[node]
            print(f"{node:10} {r['requests']:9d} {r['requests'] / elapsed:8.1f} {pct(r['lat'], 50):8.2f} "
                  f"{pct(r['lat'], 99):8.2f} {r['errors']:7d}")
        all_lat = [v for r in stats.by_node.values() for v in r["lat"]]
        print(f"{'all':10} {total:9d} {total / elapsed:8.1f} {pct(all_lat, 50):8.2f} {pct(all_lat, 99):8.2f} "
              f"{sum(r['errors'] for r in stats.by_node.values()):7d}")
        print(f"{'request':28} {'count':>7} {'p50 ms':>8} {'p99 ms':>8}")
        for kind in sorted(stats.by_kind):
            v = stats.by_kind[kind]
            print(f"{kind:28} {len(v):7d} {pct(v, 50):8.2f} {pct(v, 99):8.2f}")
        for key in sorted(stats.statuses):
            print(f"refused: {key}: {stats.statuses[key]}")
        print(f"requests without any answer: {stats.unreached}")
        print(f"match messages: {stats.ws_sent} sent, {stats.ws_received} received, "
              f"{(stats.ws_sent + stats.ws_received) / elapsed:.1f} messages/s")
        print("match sockets per node: " + ", ".join(f"{n} {c}" for n, c in sorted(stats.sockets_on.items())))
        print(f"match sockets told their match ended: {stats.ws_ended}; socket opens refused or broken (retried): {stats.ws_broken}")
        print(f"friend requests confirmed: {len(set(stats.confirmed))}, missing from the database: {lost}")
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        subprocess.run([os.path.join(ROOT, "tools/postgres/test_cluster.sh"), "stop", state], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
