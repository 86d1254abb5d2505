#!/usr/bin/python3
"""Makes the folder of a photographer's day that the scenario test and the smoke check open.

  make-day-folder.py OUT_FOLDER STAMP SOURCE_DIR [RAW_MAKER]

60 JPEGs of varied size, EXIF orientation and capture time (a magenta field around each picture's
content, so a thumbnail can be told from an icon or an empty cell on a grabbed window), a damaged
JPEG, a zip of 5 JPEGs, a sub-folder, a hidden file and a name that is not UTF-8; from the shared
sample files, where present, 2 RAW files, a PNG with alpha, a 16-bit TIFF, a GIF and a 12-bit JPEG;
with RAW_MAKER (a program that writes a camera mosaic DNG to the path it is given), a DNG that sorts
last by name, so a viewer's End key shows it.
The folder is made beside OUT_FOLDER and moved into place whole, then STAMP is written.
"""

import os
import shutil
import subprocess
import sys
import tempfile

CONVERT = "/usr/bin/convert"
EXIFTOOL = "/usr/bin/exiftool"
SEVEN_ZIP = "/usr/bin/7z"

# Orientations cycle through all eight EXIF values.
ORIENTATIONS = [1, 6, 8, 3, 1, 2, 4, 5, 7, 1]
SIZES = [(320, 240), (640, 480), (240, 320), (800, 600), (1024, 683), (480, 640), (1200, 800), (1600, 1200)]

# The DNG the RAW maker writes: last in name order.
RAW_NAME = "wide dunes.dng"

# Shared sample files: (folder, file, name in the day's folder).
SAMPLES = [
    ("camera-metadata", "CanonRaw.cr2", "IMG_7701.CR2"),
    ("camera-metadata", "Nikon.nef", "DSC_0042.NEF"),
    ("outside-decoders", "rgb-alpha-8.png", "logo with alpha.png"),
    ("outside-decoders", "tiff_16bit_RGBa.tiff", "scan 16-bit.tiff"),
    ("outside-decoders", "porsche.gif", "car.gif"),
    ("outside-decoders", "monkey12.jpg", "twelve-bit.jpg"),
]


def fixtures_dir(source_dir):
    """The shared sample files: ORQUIL_FIXTURES, else beside the checkout; None when absent."""
    named = os.environ.get("ORQUIL_FIXTURES")
    candidate = named if named else os.path.join(os.path.dirname(os.path.abspath(source_dir)), "shared", "fixtures")
    return candidate if os.path.isdir(candidate) else None


def make_jpeg(path, index, width, height):
    """A magenta field with a blue disc and a yellow bar placed by the index."""
    r = min(width, height) // 4
    cx = width // 4 + (index * 37) % (width // 2)
    cy = height // 4 + (index * 53) % (height // 2)
    bar = (index * 29) % max(1, height - height // 8)
    subprocess.run([CONVERT, "-size", f"{width}x{height}", "xc:#ff00ff",
                    "-fill", "#1060e0", "-draw", f"circle {cx},{cy} {cx + r},{cy}",
                    "-fill", "#f0d020", "-draw", f"rectangle {width // 8},{bar} {width // 3},{bar + height // 10}",
                    "-quality", "85", path], check=True)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    out, stamp, source = (os.path.abspath(a) for a in sys.argv[1:4])
    raw_maker = sys.argv[4] if len(sys.argv) == 5 else None
    parent = os.path.dirname(out)
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix=".day-", dir=parent)
    try:
        exif_args = []
        for i in range(1, 61):
            name = f"{'beach' if i % 6 == 0 else 'IMG'}_{i:04d}.jpg"
            width, height = SIZES[i % len(SIZES)]
            path = os.path.join(work, name)
            make_jpeg(path, i, width, height)
            # Capture times run against the names, so sorting by date reverses the name order.
            minutes = 600 - i * 7
            exif_args += ["-overwrite_original", "-q", f"-DateTimeOriginal=2026:07:14 {8 + minutes // 60:02d}:{minutes % 60:02d}:00",
                          f"-Orientation#={ORIENTATIONS[i % len(ORIENTATIONS)]}", path, "-execute"]
        subprocess.run([EXIFTOOL] + exif_args[:-1], check=True, stdout=subprocess.DEVNULL)

        # A JPEG cut inside its scan data.
        with open(os.path.join(work, "IMG_0003.jpg"), "rb") as f:
            whole = f.read()
        with open(os.path.join(work, "damaged.jpg"), "wb") as f:
            f.write(whole[: len(whole) * 2 // 5])

        # A sub-folder, a hidden file and a name that is not UTF-8 (Latin-1 e-acute).
        sub = os.path.join(work, "Day two")
        os.mkdir(sub)
        for i in range(3):
            make_jpeg(os.path.join(sub, f"evening_{i + 1}.jpg"), 100 + i, 640, 480)
        make_jpeg(os.path.join(work, ".hidden.jpg"), 200, 320, 240)
        make_jpeg(os.fsencode(work) + b"/caf\xe9 terrace.jpg", 300, 640, 480)

        # A zip of 5 JPEGs.
        members = tempfile.mkdtemp(prefix=".zip-", dir=parent)
        try:
            names = []
            for i in range(5):
                names.append(f"member_{i + 1}.jpg")
                make_jpeg(os.path.join(members, names[-1]), 400 + i, 320, 240)
            subprocess.run([SEVEN_ZIP, "a", "-tzip", "-bd", os.path.join(work, "five pictures.zip")] + names,
                           cwd=members, check=True, stdout=subprocess.DEVNULL)
        finally:
            shutil.rmtree(members)

        fixtures = fixtures_dir(source)
        for folder, name, target in SAMPLES:
            sample = os.path.join(fixtures, folder, name) if fixtures else ""
            if sample and os.path.isfile(sample):
                shutil.copyfile(sample, os.path.join(work, target))

        if raw_maker:
            subprocess.run([raw_maker, os.path.join(work, RAW_NAME)], check=True)

        os.chmod(work, 0o755)
        if os.path.isdir(out):
            shutil.rmtree(out)
        os.rename(work, out)
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise
    with open(stamp, "w", encoding="utf-8") as f:
        f.write("made\n")


if __name__ == "__main__":
    main()
