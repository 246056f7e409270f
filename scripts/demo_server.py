#!/usr/bin/env python3
"""The demo's receiving server: counts and shows what the gateway delivers.

- HTTP: listens on 127.0.0.1 (a free port unless one is given), writes the
  port it took to the file named by --port-file, answers every request with
  200 "OK" and prints one line per document: the source it belongs to (told
  by the document's keys), its record number and the start of its body.
- The TLS broker (--tls-broker): subscribes to the server's topics there
  with mosquitto_sub, as the server would, and counts the documents the MQTT
  forwarder published, per source (the last part of the topic).
- The local broker (--local-broker): counts the traffic between the
  daemons that never reaches the server: the scheduler's requests, digital
  and analog input events, the rule engine's relay commands, the command
  processor's relay switchings, the meter poller's alarm and event changes
  and the alarm trigger's records.
- --master-status: the status file of the RTU master that reads through the
  Modbus gateway ("<answered> <failed> <last answer>").

Every --summary seconds it prints one line: the documents of each source so
far, on each road, and the counts above. --quiet prints only those lines.

--check <seconds> <file>: once every source has documents on every road
watched (HTTP, and the TLS broker when given), writes "passed after N s" to
the file; when that has not happened within <seconds>, writes "failed:"
and the sources and roads still without documents.
"""
import argparse
import ctypes
import http.server
import os
import re
import signal
import subprocess
import sys
import threading
import time

SOURCES = ["RS485", "RS232", "SNMP", "DIO", "AIO", "Temperature"]

# Keys that only the documents of one source carry (the shipped JSON key
# files: JsonKeyParameters<source>.cfg).
SOURCE_KEYS = [
    ("AIO", '"ai1"'),
    ("DIO", '"di1"'),
    ("Temperature", '"t1"'),
    ("SNMP", '"device_ip"'),
    ("RS485", '"registers"'),
    ("RS232", '"slave_id"'),
]

# Local broker topics worth a count, and their names in the summary.
LOCAL_TOPICS = [
    ("IOCard1/K736/C/AppDataReq", "requests"),
    ("IOCard1/K736/E/AppDataMultiReq", "requests"),
    ("IOCard1/K736/E/AppDataMultiReqRS232", "requests"),
    ("IOCard1/K736/E/AppDataMultiReqSNMP", "requests"),
    ("IOCard1/K736/D/DIOEvent", "DI events"),
    ("IOCard1/K736/A/AIOEvent", "AI events"),
    ("IOCard1/K736/IREQ/Command", "rule commands"),
    ("IOCard1/K736/IREQ/DIOControlData", "relay switchings"),
    ("IOCard1/K736/E/AlarmEventChange", "meter events"),
    ("IOCard1/K736/E/RegisterChange", "alarm-line records"),
]

lock = threading.Lock()
http_counts = {s: 0 for s in SOURCES}
http_other = 0
http_seen = set()  # (source, record number) of every document
http_again = 0     # documents of a record already received (delivery is at least once)
tls_counts = {s: 0 for s in SOURCES}
local_counts = {}
quiet = False
children = []


def say(text):
    with lock:
        print(text, flush=True)


def source_of(body):
    for source, key in SOURCE_KEYS:
        if key in body:
            return source
    return None


class Receiver(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def _receive(self):
        global http_other, http_again
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace").strip()
        shown = " ".join(body.split())
        source = source_of(body)
        number = re.search(r'"record_number"\s*:\s*"?(\d+)', body)
        with lock:
            if source:
                http_counts[source] += 1
                if number:
                    key = (source, int(number.group(1)))
                    if key in http_seen:
                        http_again += 1
                    http_seen.add(key)
            else:
                http_other += 1
        if not quiet:
            say("%s HTTP %-11s #%-4s %s" % (time.strftime("%H:%M:%S"), source or "?",
                                            number.group(1) if number else "-",
                                            shown[:150] + ("..." if len(shown) > 150 else "")))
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


def end_with_parent():
    # PR_SET_PDEATHSIG: a subscriber never outlives this server. SIGKILL,
    # because mosquitto_sub may stay in its reconnect loop after SIGTERM or
    # SIGINT when its broker has already gone.
    ctypes.CDLL(None, use_errno=True).prctl(1, int(signal.SIGKILL))


def watch(command, env, on_line, name):
    """Runs a subscriber and hands each line it prints to on_line; restarts
    it when it ends (the broker may not be up yet)."""
    while True:
        try:
            proc = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True, errors="replace",
                                    preexec_fn=end_with_parent)
        except OSError as error:
            say("demo server: cannot start %s: %s" % (name, error))
            return
        with lock:
            children.append(proc)
        for line in proc.stdout:
            on_line(line.rstrip("\n"))
        proc.wait()
        time.sleep(1)


def on_tls_line(line):
    topic = line.split(" ", 1)[0]
    source = topic.rsplit("/", 1)[-1]
    with lock:
        if source in tls_counts:
            tls_counts[source] += 1


def on_local_line(line):
    topic = line.split(" ", 1)[0]
    for known, name in LOCAL_TOPICS:
        if topic == known:
            with lock:
                local_counts[name] = local_counts.get(name, 0) + 1


def master_status(path):
    try:
        with open(path) as f:
            answered, failed, last = (f.read().strip().split(" ", 2) + ["", "", ""])[:3]
        return "gateway reads %s ok %s failed (%s)" % (answered, failed, last)
    except OSError:
        return "gateway reads: none yet"


def summary_line(started, args):
    with lock:
        http = ", ".join("%s %d" % (s, http_counts[s]) for s in SOURCES)
        if http_other:
            http += ", unknown %d" % http_other
        if http_again:
            http += " (%d of them again)" % http_again
        line = "[%s +%ds] documents so far - HTTP: %s" % (
            time.strftime("%H:%M:%S"), int(time.time() - started), http)
        if args.tls_broker:
            line += " | TLS broker: " + ", ".join("%s %d" % (s, tls_counts[s]) for s in SOURCES)
        if args.local_broker:
            names = []
            for _, name in LOCAL_TOPICS:
                if name not in names:
                    names.append(name)
            line += " | " + ", ".join("%s %d" % (n, local_counts.get(n, 0)) for n in names)
    if args.master_status:
        line += " | " + master_status(args.master_status)
    return line


def stop(*_):
    # Ctrl-C or SIGTERM: the subscribers end with the server, at once and
    # without a trace of the threads that were waiting.
    for proc in children:
        if proc.poll() is None:
            proc.kill()
    sys.stdout.flush()
    os._exit(0)


def missing_sources(args):
    with lock:
        missing = ["HTTP " + s for s in SOURCES if http_counts[s] == 0]
        if args.tls_broker:
            missing += ["TLS broker " + s for s in SOURCES if tls_counts[s] == 0]
    return missing


def check(started, args):
    seconds, path = int(args.check[0]), args.check[1]
    while True:
        time.sleep(1)
        waited = int(time.time() - started)
        missing = missing_sources(args)
        if not missing or waited >= seconds:
            line = summary_line(started, args)
            say(line)
            text = ("passed after %d s" % waited) if not missing else (
                "failed: no documents within %d s from %s" % (seconds, ", ".join(missing)))
            with open(path + ".new", "w") as f:
                f.write(text + "\n" + line + "\n")
            os.rename(path + ".new", path)
            return


def main():
    global quiet
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--summary", type=int, default=60, help="seconds between summary lines")
    parser.add_argument("--summary-file", help="also write each summary line here")
    parser.add_argument("--quiet", action="store_true", help="print only the summary lines")
    parser.add_argument("--local-broker", help="host:port of the gateway's own broker")
    parser.add_argument("--tls-broker", help="host:port of the server's TLS broker")
    parser.add_argument("--tls-ca", help="CA certificate of the TLS broker")
    parser.add_argument("--tls-user", help="user name at the TLS broker")
    parser.add_argument("--tls-options",
                        help="directory whose mosquitto_sub file holds the password option")
    parser.add_argument("--master-status", help="status file of the RTU master")
    parser.add_argument("--check", nargs=2, metavar=("SECONDS", "FILE"),
                        help="wait for documents of every source and write the outcome")
    args = parser.parse_args()
    quiet = args.quiet

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Receiver)
    server.daemon_threads = True
    with open(args.port_file, "w") as f:
        f.write(str(server.server_address[1]))

    if args.local_broker:
        host, port = args.local_broker.rsplit(":", 1)
        command = ["mosquitto_sub", "-h", host, "-p", port, "-q", "1", "-v",
                   "-i", "demo-server-%d" % os.getpid()]
        for topic in sorted({t for t, _ in LOCAL_TOPICS}):
            command += ["-t", topic]
        threading.Thread(target=watch, args=(command, None, on_local_line, "local watcher"),
                         daemon=True).start()
    if args.tls_broker:
        host, port = args.tls_broker.rsplit(":", 1)
        command = ["mosquitto_sub", "-h", host, "-p", port, "-q", "1", "-v", "-t", "Gateway/#",
                   "--cafile", args.tls_ca, "-u", args.tls_user,
                   "-i", "demo-server-tls-%d" % os.getpid()]
        env = dict(os.environ)
        if args.tls_options:
            # mosquitto_sub reads further options (the password) from
            # $XDG_CONFIG_HOME/mosquitto_sub, so it is not on a command line.
            env["XDG_CONFIG_HOME"] = args.tls_options
        threading.Thread(target=watch, args=(command, env, on_tls_line, "TLS watcher"),
                         daemon=True).start()

    started = time.time()

    def summaries():
        while True:
            time.sleep(args.summary)
            line = summary_line(started, args)
            say(line)
            if args.summary_file:
                with open(args.summary_file, "a") as f:
                    f.write(line + "\n")

    threading.Thread(target=summaries, daemon=True).start()
    if args.check:
        threading.Thread(target=check, args=(started, args), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
