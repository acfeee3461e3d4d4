"""A user's machine whose DNS is managed by systemd-resolved or openresolv,
built in throwaway namespaces so that nothing of the real machine changes.

The machine is a network namespace plus a mount namespace of its own, in which
/etc is an overlay (so /etc/resolv.conf, /etc/passwd and the managers'
configuration can be changed freely) and /run is a fresh tmpfs with a private
D-Bus system bus. The managers are never installed: their Debian packages are
fetched with `apt-get download` and unpacked with `dpkg -x` into a cache folder
(their install scripts, which rewire the machine's DNS, never run).
"""
import os
import shutil
import subprocess
import tempfile

from netns import run, wait_for

RESOLVED_UID = 64953


class Unavailable(Exception):
    """A manager's package cannot be had here; the test skips."""


def candidate(package, update=True):
    out = subprocess.run(["apt-cache", "policy", package], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.strip().startswith("Candidate:"):
            version = line.split(":", 1)[1].strip()
            if version != "(none)":
                return version
    if update:
        # A fresh machine may not have the package lists yet.
        subprocess.run(["apt-get", "update", "-qq"], capture_output=True, timeout=300)
        return candidate(package, update=False)
    return None


def fetch(cache, package, version=None):
    """The root folder of the unpacked package, fetched once per version."""
    version = version or candidate(package)
    if not version:
        raise Unavailable(f"apt knows no package {package} (run apt-get update)")
    root = os.path.join(cache, package)
    stamp = root + ".version"
    if os.path.exists(stamp) and open(stamp).read() == version:
        return root
    os.makedirs(cache, exist_ok=True)
    download = tempfile.mkdtemp(dir=cache)
    try:
        result = subprocess.run(["apt-get", "download", f"{package}={version}"], cwd=download,
                                capture_output=True, text=True, timeout=300)
        debs = [name for name in os.listdir(download) if name.endswith(".deb")]
        if result.returncode != 0 or not debs:
            raise Unavailable(f"apt-get download {package}={version} failed: {result.stderr.strip()[-300:]}")
        shutil.rmtree(root, ignore_errors=True)
        run("dpkg", "-x", os.path.join(download, debs[0]), root)
    finally:
        shutil.rmtree(download, ignore_errors=True)
    with open(stamp, "w") as f:
        f.write(version)
    return root


def fetch_resolved(cache):
    """(systemd-resolved root, folder of its shared library), of one version."""
    version = candidate("systemd-resolved")
    resolved = fetch(cache, "systemd-resolved", version)
    shared = fetch(cache, "libsystemd-shared", version)
    library = os.path.join(shared, "usr/lib/x86_64-linux-gnu/systemd")
    # Its other libraries come from the machine (systemd's own dependencies).
    check = subprocess.run([os.path.join(resolved, "lib/systemd/systemd-resolved"), "--version"],
                           env={**os.environ, "LD_LIBRARY_PATH": library}, capture_output=True, text=True)
    if check.returncode != 0:
        raise Unavailable(f"the unpacked systemd-resolved does not run here: {check.stderr.strip()[-300:]}")
    return resolved, library


def fetch_openresolv(cache):
    """The openresolv program, made to find its helpers in the unpacked package."""
    root = fetch(cache, "openresolv")
    program = os.path.join(cache, "openresolv-resolvconf")
    with open(os.path.join(root, "sbin/resolvconf")) as f:
        text = f.read()
    text = text.replace("LIBEXECDIR=/lib/resolvconf", f"LIBEXECDIR={root}/lib/resolvconf")
    with open(program, "w") as f:
        f.write(text)
    os.chmod(program, 0o755)
    return program


def fetch_resolvconf(cache):
    """Debian's resolvconf, its helpers looked up in the unpacked package.
    Returns (program, its /etc/resolvconf folder, made to find the helpers)."""
    root = fetch(cache, "resolvconf")
    helpers = os.path.join(root, "lib/resolvconf/")
    program = os.path.join(cache, "debian-resolvconf")
    etc = os.path.join(cache, "debian-resolvconf-etc")
    shutil.rmtree(etc, ignore_errors=True)
    shutil.copytree(os.path.join(root, "etc/resolvconf"), etc, symlinks=True)
    for source, target in ((os.path.join(root, "sbin/resolvconf"), program),
                           (os.path.join(root, "etc/resolvconf/update.d/libc"), os.path.join(etc, "update.d/libc"))):
        with open(source) as f:
            text = f.read().replace("/lib/resolvconf/", helpers)
        with open(target, "w") as f:
            f.write(text)
        os.chmod(target, 0o755)
    return program, etc


HOLDER = r"""
set -e
folder=$1 namespace=$2 private_log=$3
mkdir -p "$folder/upper" "$folder/work" "$folder/run"
mount --make-rprivate /
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$folder/upper,workdir=$folder/work" /etc
# The files "ip netns exec" put over /etc, but the resolver configuration.
for file in /etc/netns/"$namespace"/*; do
    name=${file##*/}
    [ -e "$file" ] && [ "$name" != resolv.conf ] && [ -e "/etc/$name" ] && mount --bind "$file" "/etc/$name"
done
# The machine's /run, but fresh folders for the bus and the resolvers.
mount --rbind /run "$folder/run"
mount -t tmpfs tmpfs /run
for entry in "$folder"/run/*; do
    name=${entry##*/}
    case $name in dbus|systemd|resolvconf) continue ;; esac
    if [ -L "$entry" ]; then cp -P "$entry" "/run/$name"; continue; fi
    if [ -d "$entry" ]; then mkdir -p "/run/$name"; elif [ ! -e "/run/$name" ]; then touch "/run/$name"; fi
    mount --rbind "$entry" "/run/$name"
done
mkdir -p /run/dbus /run/systemd/resolve /run/resolvconf
# The tools' log and data folder, when they run with their real paths.
[ "$private_log" = yes ] && mount -t tmpfs tmpfs /var/log
echo ready
exec cat >/dev/null
"""

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


class DnsMachine:
    """The network namespace `name` with mounts of its own. With private_log
    /var/log is a fresh tmpfs too (for tools that run with their real paths)."""

    def __init__(self, name, private_log=False):
        self.name = name
        self.folder = tempfile.mkdtemp(prefix="dnsmachine-")
        self.holder = subprocess.Popen(
            ["ip", "netns", "exec", name, "unshare", "-m", "sh", "-c", HOLDER, "holder", self.folder, name,
             "yes" if private_log else "no"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.holder.stdout.readline().strip() != "ready":
            raise RuntimeError("the machine's mount namespace could not be made")
        self.procs = {}
        self.resolved_root = None

    def prefix(self):
        return ["nsenter", "-t", str(self.holder.pid), "-n", "-m"]

    def run(self, *args, check=False, input=None, env=None, timeout=60):
        command = self.prefix() + (["env", *env] if env else []) + list(args)
        return subprocess.run(command, capture_output=True, text=True, input=input, timeout=timeout, check=check)

    def start(self, key, *args, env=None):
        command = self.prefix() + (["env", *env] if env else []) + list(args)
        log = open(os.path.join(self.folder, f"{key}.log"), "w")
        self.procs[key] = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        return self.procs[key]

    def stop(self, key):
        proc = self.procs.pop(key, None)
        if proc and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def write(self, path, text):
        self.run("sh", "-c", 'rm -f "$0" && cat > "$0"', path, input=text, check=True)

    def read(self, path):
        result = self.run("cat", path)
        return result.stdout if result.returncode == 0 else None

    def link_resolv_conf(self, target):
        self.run("ln", "-sfn", target, "/etc/resolv.conf", check=True)

    def start_bus(self):
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG)
        self.start("dbus", "dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile")
        return wait_for(lambda: self.run("test", "-S", "/run/dbus/system_bus_socket").returncode == 0, 10)

    def start_resolved(self, resolved_root, library_folder):
        """systemd-resolved on the private bus, as its own user, stub on 127.0.0.53."""
        self.resolved_root = resolved_root
        if "dbus" not in self.procs and not self.start_bus():
            return False
        passwd = self.read("/etc/passwd")
        if "systemd-resolve:" not in passwd:
            self.write("/etc/passwd", passwd + f"systemd-resolve:x:{RESOLVED_UID}:{RESOLVED_UID}::/:/usr/sbin/nologin\n")
            self.write("/etc/group", self.read("/etc/group") + f"systemd-resolve:x:{RESOLVED_UID}:\n")
        self.run("mkdir", "-p", "/etc/systemd")
        # No fallback servers, no multicast: every query the test sees is one it caused.
        self.write("/etc/systemd/resolved.conf",
                   "[Resolve]\nDNS=\nFallbackDNS=\nLLMNR=no\nMulticastDNS=no\nDNSSEC=no\nCache=no\n")
        self.run("rm", "-f", "/run/systemd/resolve/stub-resolv.conf")
        self.run("chown", f"{RESOLVED_UID}:{RESOLVED_UID}", "/run/systemd/resolve", check=True)
        self.start("resolved", os.path.join(resolved_root, "lib/systemd/systemd-resolved"),
                   env=[f"LD_LIBRARY_PATH={library_folder}", "SYSTEMD_LOG_LEVEL=info"])
        return wait_for(lambda: self.run("test", "-e", "/run/systemd/resolve/stub-resolv.conf").returncode == 0
                        and self.resolvectl("status").returncode == 0, 15)

    def resolvectl(self, *args):
        return self.run(os.path.join(self.resolved_root, "usr/bin/resolvectl"), *args)

    def log(self, key):
        try:
            with open(os.path.join(self.folder, f"{key}.log")) as f:
                return f.read()
        except OSError:
            return ""

    def close(self):
        for key in list(self.procs):
            self.stop(key)
        if self.holder.poll() is None:
            self.holder.stdin.close()
            try:
                self.holder.wait(5)
            except subprocess.TimeoutExpired:
                self.holder.kill()
                self.holder.wait()
        # The overlay's upper folder may hold files of the resolver's user.
        shutil.rmtree(self.folder, ignore_errors=True)


class Responder:
    """A DNS server in a namespace that logs every query it receives."""

    def __init__(self, ns, namespace, listen, answer, folder):
        self.log_path = os.path.join(folder, f"queries-{listen}.log")
        open(self.log_path, "w").close()
        self.proc = ns.popen(namespace, "python3", os.path.join(os.path.dirname(__file__), "dnsresponder.py"),
                             listen, answer, self.log_path, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError(f"the DNS responder on {listen} did not start")

    def names(self):
        with open(self.log_path) as f:
            return [line.split()[0] for line in f if line.strip()]

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

