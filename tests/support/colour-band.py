#!/usr/bin/env python3
"""colour-band.py IMAGE RRGGBB: the widest horizontal run of pixels of exactly
that colour in the top third of the image, and the image's width, as
"WIDEST WIDTH". The studio's notices are such bands: a screenshot shows
whether one is up without asking the page."""
import subprocess
import sys


def main():
    image, colour = sys.argv[1], bytes.fromhex(sys.argv[2].lstrip("#"))
    # ImageMagick's own convert (a stand-in of that name may come first on the PATH).
    ppm = subprocess.run(["/usr/bin/convert", image, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    fields = ppm.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit("colour-band: not an 8-bit image")
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    widest = 0
    for y in range(height // 3):
        row, run = pixels[y * width * 3:(y + 1) * width * 3], 0
        for x in range(width):
            run = run + 1 if row[x * 3:x * 3 + 3] == colour else 0
            widest = max(widest, run)
    print(widest, width)


if __name__ == "__main__":
    main()
