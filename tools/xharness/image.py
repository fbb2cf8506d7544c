"""Screenshots as images to compare."""

import PIL.Image
import PIL.ImageChops


class Image:
    """A captured RGB image; (0, 0) is the top-left of what was captured.
    The Pillow image is ``pil``, for anything not wrapped here."""

    def __init__(self, pil):
        self.pil = pil if pil.mode == "RGB" else pil.convert("RGB")
        self.width, self.height = self.pil.size
        self._pixels = self.pil.load()
        self._rgb = None

    def pixel(self, x, y):
        """(r, g, b) of one pixel; IndexError outside the image."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        return self._pixels[x, y]

    def crop(self, x, y, width, height):
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise IndexError("crop (%d, %d) %dx%d outside %dx%d" % (x, y, width, height, self.width, self.height))
        return Image(self.pil.crop((x, y, x + width, y + height)))

    @property
    def rgb(self):
        """The pixels as bytes, row-major, 3 per pixel (to compare images)."""
        if self._rgb is None:
            self._rgb = self.pil.tobytes()
        return self._rgb

    def colours(self):
        """Set of the distinct (r, g, b) colours in the image."""
        return {c for _, c in self.pil.getcolors(self.width * self.height)}

    def differences(self, other):
        """[(x, y)] of the pixels where other (of the same size) differs, row by row."""
        if (self.width, self.height) != (other.width, other.height):
            raise ValueError("images of %dx%d and %dx%d" % (self.width, self.height, other.width, other.height))
        diff = PIL.ImageChops.difference(self.pil, other.pil)
        box = diff.getbbox()
        if box is None:
            return []
        red, green, blue = diff.crop(box).split()
        changed = PIL.ImageChops.lighter(PIL.ImageChops.lighter(red, green), blue)
        left, top, width = box[0], box[1], box[2] - box[0]
        return [(left + i % width, top + i // width) for i, v in enumerate(changed.getdata()) if v]

    def save_png(self, path):
        self.pil.save(path, "PNG")
