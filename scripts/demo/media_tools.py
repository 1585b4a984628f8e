"""FFmpeg for the demo's media files (the ffmpeg package): the argument list
goes to the program as it is, with no shell."""

import os
import subprocess
import tempfile


def ffmpeg(arguments, out_name, what, inputs=None):
    """The bytes of the file out_name that FFmpeg makes from arguments(folder),
    in a scratch folder that first holds inputs (name -> bytes); what names the
    media in the errors."""
    with tempfile.TemporaryDirectory(prefix="tolm-demo-") as folder:
        for name, data in (inputs or {}).items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        out = os.path.join(folder, out_name)
        try:
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + arguments(folder) + [out],
                           check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        except FileNotFoundError:
            raise RuntimeError(f"the demo's {what} are made with ffmpeg: install the ffmpeg package") from None
        except subprocess.CalledProcessError as e:
            raise RuntimeError(f"ffmpeg could not make the demo's {what}: "
                               + e.stderr.decode(errors="replace")[:300]) from None
        with open(out, "rb") as f:
            return f.read()
