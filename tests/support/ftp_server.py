#!/usr/bin/python3
"""A real FTP server on 127.0.0.1 for the FTP client's tests, with scripted faults.

Serves ROOT as the login directory of USER/PASSWORD with pyftpdlib, or runs vsftpd (the
server most hosts run) with ROOT as the login directory of the anonymous user, who may write
in ROOT/pub only (vsftpd refuses a writable anonymous root); its configuration is written
next to ROOT. Meant to run inside a private network namespace (tests/support/in_netns.sh),
where port 21 is free.

Once the server accepts connections it creates the file given by --ready-file, so a test
waits for that file instead of sleeping. With --command-log every command line received
goes to that file as received (bytes unchanged, passwords masked), one per line
(pyftpdlib). With --protocol-log vsftpd writes every command and reply to that file in its
own format ('... FTP command: Client "127.0.0.1", "STOR a"'); it costs vsftpd a write per
line, so servers being timed run without it.

Several connections at once (pyftpdlib only): --max-cons-per-ip refuses further control
connections from one address with 421 at the greeting; --reply-delay holds back every reply
by that many milliseconds, each connection served by a thread of its own (a server far
away); --stors-at-once keeps in that file the highest number of STORs in progress at once;
--hold-stors N holds the first N STORs until all N are in progress (10 s at most, threaded),
so that a client that sends N files at once is seen to do so, however fast each one is;
--hold-first-reply holds the 226 of the first file until a STOR arrives after it (10 s at
most, threaded) and creates the file it names when it had to give up waiting, so that a
client that waits for one file's reply before it goes on with the others is seen to do so.

With --tls-cert and --tls-key vsftpd offers explicit TLS (AUTH TLS) with that certificate
and key; --tls-required also refuses a login and data connections without it.

Faults (--fault, pyftpdlib only):
  refuse-stor   every STOR is answered 550
  refuse-named-stor  a STOR of a name holding "refused" is answered 550
  refuse-mkd    every MKD is answered 550
  stall         a data connection is no longer read after --after bytes of a file
  die           the server kills itself (every connection drops) at the first STOR after
                --after files have been received
  reset-stor    once --after files have been received, every STOR resets its connection
                (no reply); the server goes on accepting connections
  close-after-stor  the connection is closed right after the reply to the --after-th file
                received, as a server closing an idle connection does
  refuse-cwd    the CWD after --after CWDs (of every connection) is answered 550
  reset-cwd     the connection is reset (no reply) at the CWD after --after CWDs
  refuse-pwd    every PWD is answered 550: the client cannot learn the login folder
  drive-pwd     every PWD names a folder that is no Unix path: "C:/ftp"
  slow          data connections are read at --after bytes per second
  reset-one-stor  the STOR after --after STORs (of every connection) has its connection reset
                once its first bytes have arrived; every other STOR goes on
"""

import argparse
import logging
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer, ThreadedFTPServer

HOST = "127.0.0.1"


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", choices=["pyftpdlib", "vsftpd"], default="pyftpdlib")
    parser.add_argument("--root", required=True, help="the login directory")
    parser.add_argument("--port", type=int, default=21)
    parser.add_argument("--user", default="tester")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--command-log")
    parser.add_argument("--protocol-log", help="vsftpd's log of commands and replies")
    parser.add_argument("--tls-cert", help="vsftpd offers TLS with this certificate (PEM)")
    parser.add_argument("--tls-key", help="the certificate's private key (PEM)")
    parser.add_argument("--tls-required", action="store_true",
                        help="vsftpd refuses logins and data connections without TLS")
    parser.add_argument("--refuse-anonymous-password",
                        help="vsftpd asks the anonymous user for a password and refuses this "
                        "one (any other is taken)")
    parser.add_argument("--fault", default="none",
                        choices=["none", "refuse-stor", "refuse-named-stor", "refuse-mkd",
                                 "stall", "die",
                                 "reset-stor", "close-after-stor", "refuse-cwd", "reset-cwd",
                                 "refuse-pwd", "drive-pwd", "slow", "reset-one-stor"])
    parser.add_argument("--after", type=int, default=0,
                        help="bytes (stall), bytes/s (slow), files (die, *-stor), STORs "
                        "(reset-one-stor) or CWDs (*-cwd)")
    parser.add_argument("--max-cons-per-ip", type=int, default=0,
                        help="control connections allowed from one address (0: any number)")
    parser.add_argument("--reply-delay", type=int, default=0,
                        help="milliseconds every reply is held back (threaded server)")
    parser.add_argument("--stors-at-once", help="file that keeps the most STORs in progress at once")
    parser.add_argument("--hold-stors", type=int, default=0,
                        help="the first N STORs wait until N are in progress (threaded server)")
    parser.add_argument("--hold-first-reply",
                        help="hold the first 226 until a later STOR; this file says it waited out")
    return parser.parse_args()


def mark_ready(path):
    with open(path, "w") as ready:
        ready.write("listening\n")


class StorsInProgress:
    """Counts the STORs in progress on every connection, keeps the highest count in a file
    and holds the first `hold` STORs until that many are in progress."""

    HOLD_SECONDS = 10  # a client that never sends them together is let go after this

    def __init__(self, record, hold):
        self.record = record
        self.hold = hold
        self.changed = threading.Condition()
        self.now = self.most = self.started = 0

    def begin(self):
        with self.changed:
            self.started += 1
            self.now += 1
            if self.now > self.most:
                self.most = self.now
                if self.record:
                    with open(self.record, "w") as out:
                        out.write("%d\n" % self.most)
            self.changed.notify_all()
            if self.started <= self.hold:
                self.changed.wait_for(lambda: self.started >= self.hold, self.HOLD_SECONDS)

    def end(self):
        with self.changed:
            self.now -= 1


class FirstReplyHeld:
    """Holds the first 226 until a STOR arrives after it, and creates `record` when that did
    not happen within HOLD_SECONDS."""

    HOLD_SECONDS = 10

    def __init__(self, record):
        self.record = record
        self.changed = threading.Condition()
        self.holding = self.held = False
        self.stors_since = 0

    def stor(self):
        with self.changed:
            if self.holding:
                self.stors_since += 1
                self.changed.notify_all()

    def before_226(self):
        with self.changed:
            if not self.record or self.held:
                return
            self.holding = self.held = True
            if not self.changed.wait_for(lambda: self.stors_since > 0, self.HOLD_SECONDS):
                open(self.record, "w").close()
            self.holding = False


def handler_class(args):
    """The command handler: bytes of names pass unchanged, plus the chosen fault."""
    log = open(args.command_log, "ab", buffering=0) if args.command_log else None
    received = [0]  # files received by every connection together
    cwds = [0]  # CWD commands received by every connection together
    stors = [0]  # STOR commands received by every connection together
    in_progress = StorsInProgress(args.stors_at_once, args.hold_stors)
    first_reply = FirstReplyHeld(args.hold_first_reply)

    class StallingDTPHandler(DTPHandler):
        timeout = 30  # a client without a stall limit of its own fails, but not forever

        def handle_read(self):
            DTPHandler.handle_read(self)
            if self.tot_bytes_received >= args.after:
                self.del_channel()  # the socket stays open but is never read again

        handle_read_event = handle_read  # the event loop calls this name

    class ResettingDTPHandler(DTPHandler):
        def handle_read(self):
            DTPHandler.handle_read(self)
            if getattr(self.cmd_channel, "reset_when_read", False) and self.tot_bytes_received:
                self.cmd_channel.reset_when_read = False
                self.cmd_channel.reset()  # takes this data connection along

        handle_read_event = handle_read

    class Handler(FTPHandler):
        # Names arrive in any code page: keep their bytes through str and back.
        unicode_errors = "surrogateescape"
        if args.fault == "stall":
            dtp_handler = StallingDTPHandler
        if args.fault == "slow":
            dtp_handler = type("SlowDTPHandler", (ThrottledDTPHandler,), {"read_limit": args.after})
        if args.fault == "reset-one-stor":
            dtp_handler = ResettingDTPHandler

        def push(self, s):
            super(FTPHandler, self).push(s.encode("utf8", "surrogateescape"))

        def respond(self, resp, *rest, **named):
            if args.reply_delay:
                time.sleep(args.reply_delay / 1000)
            if resp.startswith("226"):
                first_reply.before_226()
            super().respond(resp, *rest, **named)

        def pre_process_command(self, line, cmd, arg):
            if log is not None:
                shown = "PASS ******" if cmd == "PASS" else line
                log.write(shown.encode("utf8", "surrogateescape") + b"\n")
            super().pre_process_command(line, cmd, arg)

        def ftp_STOR(self, file, mode="w"):
            if args.fault == "refuse-stor" or (args.fault == "refuse-named-stor" and
                                               "refused" in os.path.basename(file)):
                return self.respond("550 Uploads are refused here.")
            if args.fault == "die" and received[0] >= args.after:
                os.kill(os.getpid(), signal.SIGKILL)
            if args.fault == "reset-stor" and received[0] >= args.after:
                return self.reset()
            stors[0] += 1
            first_reply.stor()
            if args.fault == "reset-one-stor" and stors[0] == args.after + 1:
                self.reset_when_read = True
            in_progress.begin()
            result = super().ftp_STOR(file, mode)
            if not self._last_response.startswith(("125", "150")):
                in_progress.end()  # refused: no transfer to end
            return result

        def ftp_CWD(self, path):
            cwds[0] += 1
            if cwds[0] == args.after + 1 and args.fault == "refuse-cwd":
                return self.respond("550 Changing folders is refused this time.")
            if cwds[0] == args.after + 1 and args.fault == "reset-cwd":
                return self.reset()
            # pyftpdlib tries a CWD by changing the process's folder and back; with a thread
            # per connection the way back can be another connection's folder, which a client
            # may delete later. The process then has no folder and every CWD would fail.
            try:
                os.getcwd()
            except FileNotFoundError:
                os.chdir("/")
            return super().ftp_CWD(path)

        def ftp_PWD(self, line):
            if args.fault == "refuse-pwd":
                return self.respond("550 PWD is refused here.")
            if args.fault == "drive-pwd":
                return self.respond('257 "C:/ftp" is the current directory.')
            return super().ftp_PWD(line)

        def reset(self):
            """Drops the control connection at once: a TCP reset, no reply."""
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close()

        def ftp_MKD(self, path):
            if args.fault == "refuse-mkd":
                return self.respond("550 Creating folders is refused here.")
            return super().ftp_MKD(path)

        def on_incomplete_file_received(self, file):
            in_progress.end()

        def on_file_received(self, file):
            in_progress.end()
            received[0] += 1
            if args.fault == "close-after-stor" and received[0] == args.after:
                self.ioloop.call_later(0, self.close)  # once the 226 has gone out

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "test server ready"
    Handler.auth_failed_timeout = 0  # refuse a wrong password at once: tests time failures
    return Handler


def run_pyftpdlib(args):
    threaded = args.reply_delay > 0 or args.hold_stors > 0 or args.hold_first_reply
    server_class = ThreadedFTPServer if threaded else FTPServer
    server = server_class((HOST, args.port), handler_class(args))
    server.max_cons_per_ip = args.max_cons_per_ip
    mark_ready(args.ready_file)
    server.serve_forever()


VSFTPD_CONF = """\
listen=YES
listen_ipv6=NO
listen_address={host}
listen_port={port}
background=NO
anonymous_enable=YES
no_anon_password=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_umask=022
anon_root={root}
secure_chroot_dir={empty}
seccomp_sandbox=NO
isolate_network=NO
"""

# Explicit TLS, the session of the control connection reused on data connections (vsftpd's
# default require_ssl_reuse=YES, which clients must satisfy).
VSFTPD_TLS = """\
ssl_enable=YES
rsa_cert_file={cert}
rsa_private_key_file={key}
allow_anon_ssl=YES
"""

# The anonymous user here is the one login: the rule for local logins applied to it.
VSFTPD_TLS_REQUIRED = """\
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
"""

# An anonymous password refused: vsftpd's list of banned e-mail addresses.
VSFTPD_REFUSED_PASSWORD = """\
deny_email_enable=YES
banned_email_file={passwords}
"""

# vsftpd's own log of every command and reply (its transfer log goes to the same file).
VSFTPD_PROTOCOL_LOG = """\
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file={log}
"""


def run_vsftpd(args):
    """vsftpd refuses a writable anonymous root, so ROOT stays root's and read-only to the
    anonymous user, and ROOT/pub is where uploads go."""
    work = os.path.dirname(os.path.abspath(args.root))
    empty = os.path.join(work, "vsftpd-empty")
    os.makedirs(empty, exist_ok=True)
    os.chmod(args.root, 0o755)
    pub = os.path.join(args.root, "pub")
    os.makedirs(pub, exist_ok=True)
    shutil.chown(pub, "ftp", "ftp")
    conf = os.path.join(work, "vsftpd.conf")
    with open(conf, "w") as out:
        conf_text = VSFTPD_CONF.format(host=HOST, port=args.port, root=args.root, empty=empty)
        if args.refuse_anonymous_password:
            conf_text = conf_text.replace("no_anon_password=YES", "no_anon_password=NO")
        out.write(conf_text)
        if args.protocol_log:
            out.write(VSFTPD_PROTOCOL_LOG.format(log=os.path.abspath(args.protocol_log)))
        else:
            out.write("xferlog_enable=NO\n")
        if args.refuse_anonymous_password:
            passwords = os.path.join(work, "vsftpd-refused-passwords")
            with open(passwords, "w") as refused:
                refused.write(args.refuse_anonymous_password + "\n")
            out.write(VSFTPD_REFUSED_PASSWORD.format(passwords=passwords))
        if args.tls_cert:
            out.write(VSFTPD_TLS.format(cert=os.path.abspath(args.tls_cert),
                                        key=os.path.abspath(args.tls_key)))
            if args.tls_required:
                out.write(VSFTPD_TLS_REQUIRED)
    server = subprocess.Popen(["vsftpd", conf])
    # Stopped with SIGTERM or SIGINT, take vsftpd along (the wait below then returns).
    for stop in (signal.SIGTERM, signal.SIGINT):
        signal.signal(stop, lambda signum, frame: server.terminate())
    deadline = time.monotonic() + 10
    while server.poll() is None and time.monotonic() < deadline:
        try:
            socket.create_connection((HOST, args.port), timeout=1).close()
        except OSError:
            time.sleep(0.02)
            continue
        mark_ready(args.ready_file)
        sys.exit(server.wait())
    server.kill()
    sys.exit("ftp_server.py: vsftpd did not start listening")


def end_with_parent():
    """A test killed by its time limit cannot stop its server: the server then ends with it
    (SIGTERM on the parent's death), instead of lingering as an orphan."""
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        return
    if os.getppid() == 1:  # the parent died before the request took effect
        sys.exit("ftp_server.py: the test that started it has ended")


def main():
    args = parse_args()
    end_with_parent()
    if args.server == "vsftpd" and (args.fault != "none" or args.command_log):
        sys.exit("ftp_server.py: faults and the command log are pyftpdlib's only")
    if args.server == "vsftpd" and (args.max_cons_per_ip or args.reply_delay or args.hold_stors
                                    or args.hold_first_reply):
        sys.exit("ftp_server.py: connection limits, delays and held STORs are pyftpdlib's only")
    if args.server == "pyftpdlib" and (args.protocol_log or args.tls_cert):
        sys.exit("ftp_server.py: the protocol log and TLS are vsftpd's only")
    logging.basicConfig(level=logging.WARNING)  # errors only; tests read the command log
    if args.server == "vsftpd":
        run_vsftpd(args)
    else:
        run_pyftpdlib(args)


if __name__ == "__main__":
    main()
