"""An X server of its own and DOSBox sessions on it, always stopped again.

Xvfb picks a free display itself (-displayfd) and says which once it takes
connections. DOSBox runs with a configuration of its own and its home folder
inside the work folder, so it neither reads nor writes the user's.
"""
import os
import resource
import select
import signal
import subprocess
import time


class CheckFailed(Exception):
    pass


def file_size_limit(limit):
    """A function for Popen's preexec_fn: no file grows past limit bytes, and a
    write past it fails (SIGXFSZ ignored) as on a full disk. None: no limit."""
    if limit is None:
        return None

    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return apply


def stop(proc, grace=3.0):
    """Ends a process started here: SIGTERM, then SIGKILL after grace seconds."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class XServer:
    def __init__(self, log_path):
        self.log_path = log_path
        self.proc = None
        self.display = None
        self.number_pipe = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        log = open(self.log_path, 'wb')
        self.proc = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-noreset', '-screen', '0', '800x600x24',
             '-nolisten', 'tcp'], pass_fds=(write_end,), stdout=log, stderr=log,
            stdin=subprocess.DEVNULL)
        os.close(write_end)
        log.close()
        # The pipe stays open while the server runs: a server that resets
        # writes its number again, and one whose write fails ends at once.
        self.number_pipe = read_end
        ready, _, _ = select.select([read_end], [], [], 20)
        number = os.read(read_end, 32).decode().strip() if ready else ''
        if not number.isdigit():
            self.__exit__()
            raise CheckFailed('Xvfb did not start (see %s)' % self.log_path)
        self.display = ':' + number
        return self

    def __exit__(self, *exc):
        stop(self.proc)
        os.close(self.number_pipe)

    def env(self, home):
        env = dict(os.environ)
        env['DISPLAY'] = self.display
        env['HOME'] = home
        env.pop('WAYLAND_DISPLAY', None)
        return env


class ClipboardOwner:
    """xclip holding a text on the X server's clipboard while the block runs.

    An xclip that ends before the text can be read back (it could not open the
    display) is started again, as DOSBox is."""

    def __init__(self, xserver, home, text):
        self.xserver = xserver
        self.env = xserver.env(home)
        self.text = text
        self.proc = None

    def __enter__(self):
        why = b''
        for attempt in range(5):
            self.proc = subprocess.Popen(['xclip', '-selection', 'clipboard', '-i', '-quiet'],
                                         env=self.env, stdin=subprocess.PIPE,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                self.proc.stdin.write(self.text)
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
            if self._handed_out():
                return self
            stop(self.proc)
            why = self.proc.stderr.read()
            time.sleep(0.5 + attempt)
        server = 'running' if self.xserver.proc.poll() is None else 'ended (see %s)' % self.xserver.log_path
        raise CheckFailed('xclip did not hand out the clipboard text: %r; the X server %s' % (why[-200:], server))

    def _handed_out(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.proc.poll() is None:
            read = subprocess.run(['xclip', '-selection', 'clipboard', '-o'], env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
            if read.returncode == 0 and read.stdout == self.text:
                return True
            time.sleep(0.05)
        return False

    def __exit__(self, *exc):
        stop(self.proc)
        self.proc.stderr.close()


CONFIG = """\
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=cga
memsize=4
[render]
frameskip=0
aspect=false
[cpu]
core=normal
cycles=fixed {cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[serial]
serial1=disabled
serial2=disabled
[dos]
keyboardlayout=none
[autoexec]
mount c "{drive}"
{mounts}c:
echo started > {marker}
call {batch}
exit
"""

# Emulated instructions per millisecond: about what the host core delivers,
# so that a version-38 encode takes seconds.
CYCLES = 200000


# A DOSBox that cannot open the X display (SDL fails while other X clients
# come and go) says "Can't init SDL" and exits with status 0, having run
# nothing. Only the marker its autoexec writes before the batch shows that it
# started; without it a session is started again, up to START_TRIES times.
START_TRIES = 5
START_SECONDS = 20


def write_config(path, drive, batch, marker, cycles=CYCLES, mounts=()):
    """mounts: the commands that mount more drives beside C:."""
    with open(path, 'w') as f:
        f.write(CONFIG.format(cycles=cycles, drive=drive, batch=batch, marker=marker,
                              mounts=''.join(line + '\n' for line in mounts)))


def start_marker(name):
    """The file (8.3) the autoexec of session name writes on drive C: first."""
    return name.upper()[:8] + '.GO'


def start_state(marker_written, log, ended, seconds):
    """Where a DOSBox start stands, as (state, why): 'started' once the marker
    is written; 'failed' when SDL could not start, DOSBox ended without the
    marker or wrote none within START_SECONDS; else 'starting'."""
    if marker_written:
        return 'started', ''
    if b"Can't init SDL" in log:
        return 'failed', 'it could not open the X display'
    if ended:
        return 'failed', 'it ended without running its batch'
    if seconds > START_SECONDS:
        return 'failed', 'its batch did not start within %d s' % START_SECONDS
    return 'starting', ''


class DosBox:
    """One DOSBox run of a batch file on drive C:, its files no longer than
    size_limit bytes when one is given, with the drives the mount commands
    give beside it."""

    def __init__(self, xserver, work, drive, batch, name, size_limit=None, cycles=CYCLES, mounts=()):
        self.size_limit = size_limit
        self.mounts = mounts
        self.xserver = xserver
        self.cycles = cycles
        self.work = work
        self.drive = drive
        self.batch = batch
        self.name = name
        self.proc = None
        self.log_path = os.path.join(work, name + '.log')
        self.retry_pause = 1.0

    def __enter__(self):
        config = os.path.join(self.work, self.name + '.conf')
        marker = start_marker(self.name)
        write_config(config, self.drive, self.batch, marker, self.cycles, self.mounts)
        home = os.path.join(self.work, 'home')
        os.makedirs(home, exist_ok=True)
        marker_path = os.path.join(self.drive, marker)
        # Xvfb runs with -noreset, so a start right after another X client
        # left finds the display; a start that still fails is tried again.
        for attempt in range(START_TRIES):
            if os.path.exists(marker_path):
                os.remove(marker_path)
            log = open(self.log_path, 'wb')
            self.proc = subprocess.Popen(['dosbox', '-conf', config, '-noconsole', '-exit'],
                                         env=self.xserver.env(home), stdout=log, stderr=log,
                                         stdin=subprocess.DEVNULL, cwd=self.work,
                                         preexec_fn=file_size_limit(self.size_limit))
            log.close()
            why = self._wait_for_start(marker_path)
            if not why:
                return self
            stop(self.proc)
            print('DOSBox (%s) did not start: %s; starting it again' % (self.name, why))
            time.sleep(self.retry_pause * (1 + attempt))
        raise CheckFailed('DOSBox (%s) did not start in %d tries: %s (see %s)'
                          % (self.name, START_TRIES, why, self.log_path))

    def _wait_for_start(self, marker_path):
        """'' once DOSBox runs its batch, else why it did not start."""
        started = time.monotonic()
        while True:
            # Asked before the marker: a batch that ends at once leaves it behind.
            ended = self.proc.poll() is not None
            state, why = start_state(os.path.exists(marker_path), self._log(), ended,
                                     time.monotonic() - started)
            if state != 'starting':
                return why
            time.sleep(0.05)

    def _log(self):
        with open(self.log_path, 'rb') as f:
            return f.read()

    def __exit__(self, *exc):
        stop(self.proc)

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CheckFailed('DOSBox did not end within %d seconds (batch %s)'
                              % (timeout, self.batch))

    def window(self, timeout=20):
        """The id of the DOSBox window once it is mapped."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', 'DOSBox'],
                                   env=self.xserver.env(self.work), stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True, timeout=30).stdout.split()
            if found:
                return found[0]
            if self.proc.poll() is not None:
                raise CheckFailed('DOSBox ended before its window was found')
            time.sleep(0.1)
        raise CheckFailed('no DOSBox window within %d seconds' % timeout)
