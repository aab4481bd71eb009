"""Screenshots of the DOSBox window: what the decoders read, which pixels are lit.

The CGA screen of 640 by 200 pixels fills the window, each row shown on as
many window rows as the window is taller than 200 (two in DOSBox 0.74).
"""
import struct
import subprocess

# No helper may hold up the check: each call has this many seconds.
TOOL_SECONDS = 30

CGA_WIDTH = 640
CGA_HEIGHT = 200


def screenshot(env, window, path):
    subprocess.run(['import', '-window', window, path], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TOOL_SECONDS)


def _negated(path):
    out = path[:-4] + '-negated.png'
    subprocess.run(['convert', path, '-negate', out], check=True, timeout=TOOL_SECONDS)
    return out


def decode(path, reverse=False):
    """The bytes zbarimg and ZXingReader read from the picture (None: nothing)."""
    if reverse:
        path = _negated(path)
    zbar = subprocess.run(['zbarimg', '-q', '--raw', '-Sbinary', path],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TOOL_SECONDS)
    zxing = subprocess.run(['ZXingReader', '-format', 'QRCode', '-bytes', path],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TOOL_SECONDS)
    return (zbar.stdout if zbar.returncode == 0 and zbar.stdout else None,
            zxing.stdout if zxing.returncode == 0 and zxing.stdout else None)


def zbar_reads_anything(path):
    for picture in (path, _negated(path)):
        if subprocess.run(['zbarimg', '-q', '--raw', picture], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=TOOL_SECONDS).returncode == 0:
            return True
    return False


def same_picture(path_a, path_b):
    return gray_pixels(path_a) == gray_pixels(path_b)


def shows_text_mode_gray(path):
    """Whether the picture holds light-gray pixels: the text mode's default
    colour (attribute 07h), which the two-colour graphics mode does not have."""
    _, _, gray = gray_pixels(path)
    return any(100 <= v <= 200 for v in gray)


def gray_pixels(path):
    """(width, height, bytes) of the picture as 8-bit gray."""
    pgm = subprocess.run(['convert', path, '-colorspace', 'gray', '-depth', '8', 'pgm:-'],
                         check=True, stdout=subprocess.PIPE, timeout=TOOL_SECONDS).stdout
    fields = pgm.split(maxsplit=4)
    if fields[0] != b'P5' or fields[3] != b'255':
        raise ValueError('unexpected picture format from convert')
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][:width * height]


def bmp_light_pixels(data):
    """(side, light(x, y)) of a 1-bit BMP: whether pixel x, y shows light."""
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    bits = struct.unpack_from('<H', data, 28)[0]
    if bits != 1 or width != height or height <= 0:
        raise ValueError('not a square bottom-up 1-bit BMP')
    palette = [data[54 + 4 * i:54 + 4 * i + 3] for i in range(2)]
    light_index = [sum(entry) > 3 * 127 for entry in palette]
    stride = (width + 31) // 32 * 4

    def light(x, y):
        row = offset + (height - 1 - y) * stride
        bit = (data[row + x // 8] >> (7 - x % 8)) & 1
        return light_index[bit]
    return width, light


def screen_mismatches(shot_path, bmp):
    """Pixels of the image's square on the screen whose light differs from the BMP.

    Returns (count, first (x, y) or None, pixels compared).
    """
    width, height, gray = gray_pixels(shot_path)
    if width % CGA_WIDTH or height % CGA_HEIGHT:
        raise ValueError('window of %dx%d is no multiple of the CGA screen' % (width, height))
    sx, sy = width // CGA_WIDTH, height // CGA_HEIGHT
    side, light = bmp_light_pixels(bmp)
    count, first = 0, None
    for y in range(min(side, CGA_HEIGHT)):
        for x in range(min(side, CGA_WIDTH)):
            lit = gray[y * sy * width + x * sx] > 127
            if lit != light(x, y):
                count += 1
                first = first or (x, y)
    return count, first, min(side, CGA_HEIGHT) * min(side, CGA_WIDTH)


def send_key(env, window, key='space'):
    """A key press to the DOSBox window: focus it, then a key through XTEST."""
    subprocess.run(['xdotool', 'windowfocus', '--sync', window], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TOOL_SECONDS)
    subprocess.run(['xdotool', 'key', '--delay', '50', key], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TOOL_SECONDS)
