"""What the measuring scripts share of a folder capture: its frame list, its frames and the
luma of their pixels."""
import numpy as np
from PIL import Image


def frames(folder):
    rows = []
    for line in open(folder + '/frames.txt'):
        if not line.startswith('#'):
            rows.append(tuple(int(v) for v in line.split()))
    return rows


def load(folder, n):
    return np.asarray(Image.open(f'{folder}/frame-{n:06d}.png').convert('RGB'), dtype=np.float64)


def luma(rgb):
    return rgb[..., 0] * 0.2126 + rgb[..., 1] * 0.7152 + rgb[..., 2] * 0.0722


def relative(rgb):
    c = rgb / 255.0
    linear = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return luma(linear)
