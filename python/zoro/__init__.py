"""Crops, regions and tiles of BMP files, through libzoro.

    import zoro
    pixels = zoro.read_region("scan.bmp", (100, 50, 356, 306))   # (256, 256, 3) uint8
    zoro.crop("scan.bmp", "corner.bmp", (0, 0, 64, 64))
    count = zoro.tile("scan.bmp", "tiles", 256, overlap=16)
    print(zoro.info("scan.bmp").width, pixels[0, 0], count)

    with zoro.open("scan.bmp") as scan:          # opened and its headers read once
        patches = [scan.read_region((x, 0, x + 256, 256)) for x in range(0, 2048, 256)]

    small = zoro.read_region("scan.bmp", (0, 0, 4096, 4096), reduce=8)  # (512, 512, 3)
    thumb = zoro.thumbnail("scan.bmp", 256)      # fits inside 256 x 256, aspect kept

Boxes are (left, top, right, bottom) of ints with right and bottom left out, as Pillow has
them, and must hold a pixel; row 0 is the top. Modes are "RGB" and "RGBA"; arrays are uint8
of (height, width, channels).

A progress callable is called as progress(rows_done, rows_in_all) while the source is
read; a false answer other than None (False, 0) cancels the call.

Every call raises zoro.Error (an OSError) for what the library refused or could not do,
with .status and .reason; where the system gave the reason it is also FileNotFoundError,
IsADirectoryError, NotADirectoryError, PermissionError or FileExistsError, with .errno and
.filename. A cancel raises zoro.Cancelled. Arguments of the wrong type raise TypeError,
values out of range ValueError. A source that ends before its pixel data does warns with
CutShortWarning (an error with fail_on_cut=True).
"""
from __future__ import annotations

import ctypes
import enum
import errno
import numbers
import operator
import os
import re
import typing
import warnings

from . import _native

if typing.TYPE_CHECKING:
    import numpy

# What the calls take: a file name as open() takes one; a box (left, top, right, bottom);
# a size, one side or (width, height); a progress callable(rows done, rows in all), whose
# false answer other than None cancels.
Path = typing.Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Box = typing.Tuple[int, int, int, int]
Size = typing.Union[int, typing.Tuple[int, int]]
Progress = typing.Callable[[int, int], typing.Optional[bool]]

try:
    from ._location import LIBRARY
    from ._location import VIEWER
except ImportError:
    raise ImportError(
        "zoro does not know where libzoro is: the package must be used from a build or an "
        "install, which write zoro/_location.py") from None

_library = _native.bind(
    ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(__file__)), LIBRARY)))

# The C library's, which the package follows.
__version__ = _library.zoro_version().decode("ascii")

__all__ = ["__version__", "Status", "Error", "Cancelled", "CutShortWarning", "Info", "Source",
           "open", "info", "crop", "read_region", "thumbnail", "tile", "pyramid", "crop_many"]

_WINDOWS = os.name == "nt"
_REASON_SIZE = 1024
_INT32 = (-2**31, 2**31 - 1)
_READINGS = {"full": 0, "contract": 1}
# Layouts and channel counts of the read_region modes.
_MODES = {"RGB": (0, 3), "RGBA": (2, 4)}
_EDGES_REPEAT = 0
_EDGES_ZEROS = 1


class Status(enum.IntEnum):
    CUT_SHORT = 1
    OK = 0
    INVALID_ARGUMENT = -1
    NO_SUCH_FILE = -2
    CANNOT_READ = -3
    NOT_BMP = -4
    UNSUPPORTED = -5
    SOURCE_CUT = -6
    OVER_LIMIT = -7
    CANNOT_WRITE = -8
    CANCELLED = -9
    OUTSIDE = -10
    NO_MEMORY = -11


class Error(OSError):
    """A call libzoro refused or could not finish; str() is the library's reason.

    .status is the library's Status and .reason its words; .errno and .filename are set
    where the system gave the reason (a missing, unreadable or unwritable file), and the
    error is then also the OSError subclass of its errno: FileNotFoundError,
    IsADirectoryError, NotADirectoryError, PermissionError or FileExistsError.
    """

    def __init__(self, status, reason, number=None, filename=None):
        if number is None:
            super().__init__(reason)
        else:
            super().__init__(number, reason, filename)
        self.status = status
        self.reason = reason

    def __str__(self):
        return self.reason

    def __reduce__(self):
        return type(self), (self.status, self.reason, self.errno, self.filename), self.__dict__


class Cancelled(Error):
    """The progress callable asked to stop. crop_many's carries .statuses, OK for each
    request that was done before."""


# An Error that is also the system's own error for its errno, so that `except
# FileNotFoundError` catches a missing source whichever call met it.
class _FileNotFound(Error, FileNotFoundError):
    pass


class _IsADirectory(Error, IsADirectoryError):
    pass


class _NotADirectory(Error, NotADirectoryError):
    pass


class _Permission(Error, PermissionError):
    pass


class _FileExists(Error, FileExistsError):
    pass


_SYSTEM_ERRORS = {errno.ENOENT: _FileNotFound, errno.EISDIR: _IsADirectory,
                  errno.ENOTDIR: _NotADirectory, errno.EACCES: _Permission,
                  errno.EPERM: _Permission, errno.EEXIST: _FileExists}
# The library's reasons end with the system's words for the error: their numbers.
_ERRNO_OF_TEXT = {os.strerror(number): number for number in errno.errorcode}


def _error(status, reason, source, destination=None):
    """The exception of a failed call: its errno read back from the reason's last words."""
    if status == Status.CANCELLED:
        return Cancelled(status, reason)
    number = _ERRNO_OF_TEXT.get(reason.rsplit(": ", 1)[-1].strip())
    if number is None and status == Status.NO_SUCH_FILE:
        number = errno.ENOENT
    if number is None:
        return Error(status, reason)
    filename = source
    if status == Status.CANNOT_WRITE:
        # The reason quotes the file it could not write, which a folder's call names only there.
        quoted = re.search(r"'(.*)': [^']*$", reason)
        filename = quoted.group(1) if quoted and destination is None else destination
    return _SYSTEM_ERRORS.get(number, Error)(status, reason, number, filename)


class CutShortWarning(UserWarning):
    """The source ends before its pixel data does; the result was still made."""


class Info(typing.NamedTuple):
    """What a BMP file's headers say, and whether each reading takes it (.full and
    .contract: Status.OK, CUT_SHORT or why not, with the reason's words)."""
    width: int
    height: int
    depth: int
    top_down: bool
    compression: int
    header_size: int
    full: Status
    contract: Status
    full_reason: str
    contract_reason: str


def _status(value):
    # A library newer than this package may know more statuses than the enum does.
    try:
        return Status(value)
    except ValueError:
        return value


def _text(raw):
    # A reason may end inside a character where its buffer ran out.
    return raw.decode("utf-8", "replace")


def _status_text(status):
    return _text(_library.zoro_status_text(status))


def _name(path, wide=False):
    """The path as the library's functions take it: the system's own bytes on POSIX."""
    path = os.fspath(path)
    if _WINDOWS:
        path = os.fsdecode(path)
        if "\0" in path:
            raise ValueError("embedded null character in path")
        return path if wide else path.encode("utf-8")
    path = os.fsencode(path)
    if b"\0" in path:
        raise ValueError("embedded null byte in path")
    return path


def _coordinate(value, what):
    # A float is refused rather than rounded: 0.5 rounds to 0 and 1.5 to 2, which a caller
    # rarely means.
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"box {what} must be an int, not {type(value).__name__} "
                        f"({value!r})") from None


def _box(box):
    """(left, top, width, height) of a Pillow box, checked to fit the library's int32s and to
    hold a pixel: every call refuses an empty box alike."""
    try:
        left, top, right, bottom = box
    except (TypeError, ValueError):
        raise ValueError("box must be (left, top, right, bottom)") from None
    left, top = _coordinate(left, "left"), _coordinate(top, "top")
    right, bottom = _coordinate(right, "right"), _coordinate(bottom, "bottom")
    if right <= left:
        raise ValueError(f"box right ({right}) must be greater than left ({left})")
    if bottom <= top:
        raise ValueError(f"box bottom ({bottom}) must be greater than top ({top})")
    for value in (left, top, right - left, bottom - top):
        if not _INT32[0] <= value <= _INT32[1]:
            raise ValueError(f"box {(left, top, right, bottom)} is beyond 32-bit coordinates")
    return left, top, right - left, bottom - top


class _Call:
    """The options of one call, its reason buffer and what its progress callable raised."""

    def __init__(self, reading="full", fail_on_cut=False, progress=None):
        try:
            value = _READINGS[reading]
        except (KeyError, TypeError):
            raise ValueError(f"reading must be 'full' or 'contract', not {reading!r}") from None
        self.options = _native.Options()
        self.options.reading = value
        self.options.fail_on_cut = 1 if fail_on_cut else 0
        self._reason = ctypes.create_string_buffer(_REASON_SIZE)
        self.options.reason = ctypes.cast(self._reason, ctypes.POINTER(ctypes.c_char))
        self.options.reason_size = _REASON_SIZE
        self.raised = None
        if progress is not None:
            if not callable(progress):
                raise TypeError("progress must be callable")
            # Kept on self: the C side holds only a pointer to the trampoline.
            self._callback = _native.PROGRESS(self._trampoline(progress))
            self.options.progress = self._callback

    def _trampoline(self, progress):
        def call(context, done, total):
            if self.raised is not None:
                return 1
            # Nothing may unwind through the C frames: hold it, stop, raise it afterwards.
            try:
                answer = progress(done, total)
            except BaseException as error:
                self.raised = error
                return 1
            return 0 if answer is None or answer else 1
        return call

    def reason(self, status):
        return _text(self._reason.value) or _status_text(status)

    def finish(self, status, source, stacklevel=3, destination=None):
        """Raises or warns for a status; stacklevel points at the caller of the public call."""
        if self.raised is not None:
            error, self.raised = self.raised, None
            raise error
        status = _status(status)
        if status < 0:
            raise _error(status, self.reason(status), source, destination)
        if status == Status.CUT_SHORT:
            warnings.warn(CutShortWarning(self.reason(status)), stacklevel=stacklevel)
        return status


def _info_of(path, call):
    raw = _native.Info()
    if _WINDOWS:
        status = _library.zoro_info_of_w(_name(path, True), ctypes.byref(raw),
                                         ctypes.byref(call.options))
    else:
        status = _library.zoro_info_of(_name(path), ctypes.byref(raw), ctypes.byref(call.options))
    return status, raw


def info(path: Path) -> Info:
    """What the headers of a BMP file say, and whether each reading takes it."""
    call = _Call()
    status, raw = _info_of(path, call)
    # Whether the pixel data is whole is told by .full and .contract, not by a warning.
    if status != Status.CUT_SHORT:
        call.finish(status, path)
    return _info_from(raw)


def _info_from(raw):
    return Info(width=raw.width, height=raw.height, depth=raw.depth, top_down=bool(raw.top_down),
                compression=raw.compression, header_size=raw.header_size,
                full=_status(raw.full), contract=_status(raw.contract),
                full_reason=_text(raw.full_reason), contract_reason=_text(raw.contract_reason))


def _size(size, what):
    """(width, height) of an int or a pair, each at least 1 and within 32 bits."""
    if isinstance(size, numbers.Integral):
        width = height = operator.index(size)
    else:
        try:
            width, height = (operator.index(value) for value in size)
        except (TypeError, ValueError):
            raise ValueError("size must be an int or (width, height)") from None
    if width < 1 or height < 1:
        raise ValueError(f"{what} must be at least 1 x 1, not {width} x {height}")
    if max(width, height) > _INT32[1]:
        raise ValueError(f"{what} must fit 32 bits")
    return width, height


def _at_least(value, least, what, most=_INT32[1]):
    """An int from least to most; a ctypes field would wrap one past 32 bits silently."""
    value = operator.index(value)
    if not least <= value <= most:
        raise ValueError(f"{what} must be from {least} to {most}, not {value}")
    return value


def _reduce(reduce):
    """A reduction factor: an int from 1 (no reduction) that fits 32 bits."""
    return _at_least(reduce, 1, "reduce")


# The most pixels a read gives, as the library holds them.
_MOST_PIXELS = 1 << 28


def _array(height, width, channels, out=None):
    """The uint8 array a read fills: `out`, checked, or a new one, its size checked against
    the library's limit first, so that a huge box fails at once instead of after NumPy has
    tried to allocate it."""
    if height * width > _MOST_PIXELS:
        raise Error(Status.OVER_LIMIT,
                    f"{width} x {height} pixels are more than the {_MOST_PIXELS} a read gives")
    import numpy  # only calls that make arrays need it
    if out is None:
        return numpy.empty((height, width, channels), dtype=numpy.uint8)
    if not isinstance(out, numpy.ndarray):
        raise TypeError(f"out must be a numpy.ndarray, not {type(out).__name__}")
    if out.shape != (height, width, channels) or out.dtype != numpy.uint8:
        raise ValueError(f"out must be uint8 of shape {(height, width, channels)}, not "
                         f"{out.dtype} of {out.shape}")
    if not out.flags.c_contiguous or not out.flags.writeable:
        raise ValueError("out must be C-contiguous and writeable")
    return out


def _mode(mode):
    try:
        return _MODES[mode]
    except (KeyError, TypeError):
        raise ValueError(f"mode must be 'RGB' or 'RGBA', not {mode!r}") from None


def _tiling(size, overlap, pad, name, reduce=1):
    tiling = _native.Tiling()
    width, height = _size(size, "tile size")
    tiling.tile_width, tiling.tile_height = width, height
    tiling.overlap = _at_least(overlap, 0, "overlap")
    tiling.pad = 1 if pad else 0
    tiling.pattern = None if name is None else _name(name)
    tiling.reduce = _reduce(reduce)
    return tiling


_LAYOUTS = {"dz": 0, "google": 1}


def _viewer_folder(viewer):
    """The folder of the viewer the pyramid's page copies, as the library takes it; None for
    no page. True finds it: in the folder ZORO_VIEWER_DIR names, else where the build or the
    install of this package put it beside the library."""
    if viewer is None or viewer is False:
        return None
    if viewer is True:
        viewer = os.environ.get("ZORO_VIEWER_DIR") or os.path.join(
            os.path.dirname(os.path.abspath(__file__)), VIEWER)
        if not os.path.isfile(os.path.join(viewer, "openseadragon.min.js")):
            raise FileNotFoundError(
                errno.ENOENT, "this zoro has no viewer for the pyramid's page: the build "
                "fetches it where npm is found (Debian: nodejs), or ZORO_VIEWER_DIR may name "
                "a folder that holds it", viewer)
    return _name(viewer)


def _pyramid_options(layout, tile_size, overlap, format, quality, background, alpha,
                     viewer=None):
    options = _native.PyramidOptions()
    if layout not in _LAYOUTS:
        raise ValueError(f"layout must be 'dz' or 'google', not {layout!r}")
    options.layout = _LAYOUTS[layout]
    # Tiles are square: a (width, height) pair would lose its height unsaid.
    options.tile_size = 0 if tile_size is None else _at_least(tile_size, 1, "tile_size")
    options.overlap = 1 if overlap is None else _at_least(overlap, 0, "overlap")
    if format is not None and format not in ("bmp", "png", "jpeg"):
        raise ValueError(f"format must be 'bmp', 'png' or 'jpeg', not {format!r}")
    options.format = None if format is None else format.encode()
    # The library would take 0 as 75.
    options.quality = _at_least(quality, 1, "quality", most=100)
    try:
        red, green, blue = (operator.index(value) for value in background)
    except (TypeError, ValueError):
        raise ValueError("background must be (red, green, blue)") from None
    if not all(0 <= value <= 255 for value in (red, green, blue)):
        raise ValueError("background channels run from 0 to 255")
    options.background[:] = [red, green, blue]
    options.alpha = 1 if alpha else 0
    options.viewer = _viewer_folder(viewer)
    return options


class Source:
    """A BMP file kept open, its headers read once, for any number of calls.

    Made by zoro.open; a context manager that closes it. Its methods are the counterparts
    of the module's functions of the same names, without the source. One thread at a time
    may use it.
    """

    def __init__(self, path, reading="full", fail_on_cut=False):
        self._path = path
        self._reading = reading
        self._fail_on_cut = fail_on_cut
        self._handle = None
        call = _Call(reading, fail_on_cut)
        status = _native.c_enum(0)
        opener = _library.zoro_open_w if _WINDOWS else _library.zoro_open
        handle = opener(_name(path, True), ctypes.byref(call.options), ctypes.byref(status))
        if not handle:
            call.finish(status.value, path)
        # A source cut short warns with each call that reads it, not here.
        self._handle = handle
        # Warnings point at the caller of a method; the module's functions add a frame.
        self._stacklevel = 3

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        self.close()

    def close(self) -> None:
        """Closes the file; calls after it raise ValueError. Closing twice does nothing."""
        handle, self._handle = getattr(self, "_handle", None), None
        if handle:
            _library.zoro_close(handle)

    def _open_handle(self):
        if not self._handle:
            raise ValueError("the source is closed")
        return self._handle

    def _call(self, progress=None):
        return _Call(self._reading, self._fail_on_cut, progress)

    def info(self) -> Info:
        """What the headers say, and whether each reading takes the file."""
        raw = _native.Info()
        status = _library.zoro_source_info(self._open_handle(), ctypes.byref(raw))
        if status < 0:
            raise Error(_status(status), _status_text(status))
        return _info_from(raw)

    def crop(self, dst: Path, box: Box, *, progress: typing.Optional[Progress] = None) -> None:
        """Writes the box to dst as a 24-bit BMP; outside the picture the edge repeats."""
        call = self._call(progress)
        left, top, width, height = _box(box)
        status = _library.zoro_source_crop(self._open_handle(), _name(dst), width, height, left,
                                           top, ctypes.byref(call.options))
        call.finish(status, self._path, self._stacklevel, destination=dst)

    def read_region(self, box: Box, mode: str = "RGB", *, reduce: int = 1,
                    out: typing.Optional[numpy.ndarray] = None,
                    progress: typing.Optional[Progress] = None) -> numpy.ndarray:
        """The box as a uint8 array of (height, width, channels), zeros outside.

        Equal to numpy.asarray(Image.open(path).convert(mode).crop(box)) for mode "RGB" or
        "RGBA". With reduce=N the box comes in cells of N x N pixels, each pixel the mean of
        its cell rounded half up (alpha too), as Pillow's Image.reduce(N, box) makes it; the
        array is (ceil(height / N), ceil(width / N), channels). With out, an array of that
        shape, uint8 and C-contiguous, is filled and returned instead of a new one.

        Raises TypeError for a box of other than ints, ValueError for an empty box, a mode
        other than "RGB" or "RGBA" or a reduce below 1, zoro.Error with Status.OVER_LIMIT
        for more than 2**28 pixels (before any array is made), and zoro.Error (or the
        system's OSError) when the source cannot be read.
        """
        call = self._call(progress)
        layout, channels = _mode(mode)
        reduce = _reduce(reduce)
        left, top, width, height = _box(box)
        self._open_handle()
        pixels = _array(-(-height // reduce), -(-width // reduce), channels, out)
        request = _native.Request()
        request.left, request.top, request.width, request.height = left, top, width, height
        request.edges = _EDGES_ZEROS
        request.reduce = reduce
        self._read_into(request, pixels, layout, call, _library.zoro_source_read_region)
        return pixels

    def thumbnail(self, size: Size, mode: str = "RGB", *,
                  out: typing.Optional[numpy.ndarray] = None,
                  progress: typing.Optional[Progress] = None) -> numpy.ndarray:
        """The whole picture fitted inside size (an int or (width, height)) as a uint8 array.

        The aspect is kept: the side that meets its bound takes it, the other its share
        rounded half up; a picture inside the bound keeps its size. Each pixel is the mean of
        the source pixels whose centres fall in it, rounded half up, as Pillow's
        resize(size, Image.BOX) computes it to within 1. With out, an array of the
        thumbnail's shape, uint8 and C-contiguous, is filled and returned.
        """
        call = self._call(progress)
        layout, channels = _mode(mode)
        bound = _size(size, "size")
        picture = self.info()
        width, height = ctypes.c_int32(0), ctypes.c_int32(0)
        _library.zoro_thumbnail_size(picture.width, picture.height, *bound, ctypes.byref(width),
                                     ctypes.byref(height))
        pixels = _array(height.value, width.value, channels, out)
        request = _native.Request()
        request.width, request.height = bound
        self._read_into(request, pixels, layout, call, _library.zoro_source_thumbnail)
        return pixels

    def _read_into(self, request, pixels, layout, call, function):
        request.pixels = ctypes.cast(pixels.ctypes.data, ctypes.POINTER(ctypes.c_uint8))
        request.stride = pixels.shape[1] * pixels.shape[2]
        request.layout = layout
        status = function(self._open_handle(), ctypes.byref(request), None, None,
                          ctypes.byref(call.options))
        call.finish(status, self._path, self._stacklevel)

    def tile(self, folder: Path, size: Size, *, overlap: int = 0, pad: bool = False,
             name: typing.Optional[str] = None, progress: typing.Optional[Progress] = None,
             reduce: int = 1) -> int:
        """Cuts the picture into tiles of size (an int or (width, height)) in folder; returns
        their count.

        name is a file name pattern with {row}, {column}, {left} and {top}; edge tiles are
        cut at the picture's edge unless pad is true. progress(done, total) is called as rows
        are read; False cancels. With reduce=N the tiles are those of the picture reduced by
        N, as read_region reduces it.
        """
        call = self._call(progress)
        tiling = _tiling(size, overlap, pad, name, reduce)
        count = ctypes.c_int64(0)
        status = _library.zoro_source_tile(self._open_handle(), _name(folder),
                                           ctypes.byref(tiling), ctypes.byref(count),
                                           ctypes.byref(call.options))
        call.finish(status, self._path, self._stacklevel)
        return count.value

    def pyramid(self, out: Path, *, layout: str = "dz", tile_size: typing.Optional[int] = None,
                overlap: typing.Optional[int] = None, format: typing.Optional[str] = None,
                quality: int = 75, background: typing.Tuple[int, int, int] = (255, 255, 255),
                alpha: bool = False, viewer: typing.Union[None, bool, Path] = None,
                progress: typing.Optional[Progress] = None) -> int:
        """Writes every zoom level of the picture, tiled, at out; returns the tiles' count.

        layout "dz" (DeepZoom: out.dzi and out_files/LEVEL/COLUMN_ROW.EXT, tiles of 254
        overlapping by 1) or "google" (out/Z/Y/X.EXT, tiles of 256 padded with background);
        format "bmp", "png" or "jpeg" (None: jpeg where the library has it). Each level is the
        one below reduced 2 x 2, as Pillow's reduce(2) makes it.

        viewer (DeepZoom only) also writes out.html, a page that shows the pyramid in a
        browser opened from the disk, with a copy of the viewer in out_viewer/: a folder that
        holds the viewer, or True for the one ZORO_VIEWER_DIR names or the build or install
        put beside the library; None, no page.
        """
        call = self._call(progress)
        options = _pyramid_options(layout, tile_size, overlap, format, quality, background,
                                   alpha, viewer)
        count = ctypes.c_int64(0)
        status = _library.zoro_source_pyramid(self._open_handle(), _name(out),
                                              ctypes.byref(options), ctypes.byref(count),
                                              ctypes.byref(call.options))
        call.finish(status, self._path, self._stacklevel)
        return count.value

    def crop_many(self, requests: typing.Iterable[typing.Tuple[Path, Box]], *,
                  progress: typing.Optional[Progress] = None) -> typing.List[Status]:
        """Crops every (dst, box) of requests in one pass; returns a Status for each.

        When one fails, the zoro.Error raised is the first failure and carries all of them
        in .statuses; the requests that did not fail were still written.
        """
        call = self._call(progress)
        requests = list(requests)
        # The library reads the array's step from its first entry, even for no requests.
        table = (_native.Request * max(len(requests), 1))()
        table[0].struct_size = ctypes.sizeof(_native.Request)
        for entry, request in zip(table, requests):
            try:
                dst, box = request
            except (TypeError, ValueError):
                raise ValueError("each request must be a (dst, box) pair") from None
            entry.struct_size = ctypes.sizeof(_native.Request)
            entry.left, entry.top, entry.width, entry.height = _box(box)
            entry.edges = _EDGES_REPEAT
            entry.path = _name(dst)
        codes = (_native.c_enum * len(requests))()
        status = _library.zoro_source_crop_many(self._open_handle(), table, len(requests), codes,
                                                ctypes.byref(call.options))
        statuses = [_status(code) for code in codes]
        try:
            call.finish(status, self._path, self._stacklevel)
        except Error as error:
            error.statuses = statuses
            raise
        return statuses


def open(path: Path, *, reading: str = "full",  # noqa: A001 - the module's open
         fail_on_cut: bool = False) -> Source:
    """Opens a BMP file for many calls; use it in a with statement, or close() it.

    Raises FileNotFoundError, or zoro.Error for a file the reading does not take.
    """
    return Source(path, reading, fail_on_cut)


def _open_for_one_call(path, reading, fail_on_cut):
    source = Source(path, reading, fail_on_cut)
    source._stacklevel = 4
    return source


def crop(src: Path, dst: Path, box: Box, *, progress: typing.Optional[Progress] = None,
         reading: str = "full", fail_on_cut: bool = False) -> None:
    """Writes the box of src to dst as a 24-bit BMP; outside the picture the edge repeats."""
    _box(box)
    with _open_for_one_call(src, reading, fail_on_cut) as source:
        source.crop(dst, box, progress=progress)


def read_region(path: Path, box: Box, mode: str = "RGB", *, reduce: int = 1,
                out: typing.Optional[numpy.ndarray] = None,
                progress: typing.Optional[Progress] = None, reading: str = "full",
                fail_on_cut: bool = False) -> numpy.ndarray:
    """The box of a BMP file as a uint8 array of (height, width, channels), zeros outside.

    Equal to numpy.asarray(Image.open(path).convert(mode).crop(box)) for mode "RGB" or
    "RGBA". With reduce=N, in cells of N x N pixels, each its mean rounded half up, as
    Pillow's Image.reduce(N, box) makes it.
    """
    _box(box)
    _mode(mode)
    _reduce(reduce)
    with _open_for_one_call(path, reading, fail_on_cut) as source:
        return source.read_region(box, mode, reduce=reduce, out=out, progress=progress)


def thumbnail(path: Path, size: Size, mode: str = "RGB", *,
              out: typing.Optional[numpy.ndarray] = None,
              progress: typing.Optional[Progress] = None, reading: str = "full",
              fail_on_cut: bool = False) -> numpy.ndarray:
    """A BMP file fitted inside size (an int or (width, height)) as a uint8 array, in one
    pass that holds a row of it; see Source.thumbnail."""
    _size(size, "size")
    _mode(mode)
    with _open_for_one_call(path, reading, fail_on_cut) as source:
        return source.thumbnail(size, mode, out=out, progress=progress)


def tile(src: Path, folder: Path, size: Size, *, overlap: int = 0, pad: bool = False,
         name: typing.Optional[str] = None, progress: typing.Optional[Progress] = None,
         reduce: int = 1, reading: str = "full", fail_on_cut: bool = False) -> int:
    """Cuts src into tiles of size (an int or (width, height)) in folder; returns their count.

    name is a file name pattern with {row}, {column}, {left} and {top}; edge tiles are cut
    at the picture's edge unless pad is true; reduce=N tiles the picture reduced by N.
    """
    _tiling(size, overlap, pad, name, reduce)
    with _open_for_one_call(src, reading, fail_on_cut) as source:
        return source.tile(folder, size, overlap=overlap, pad=pad, name=name, progress=progress,
                           reduce=reduce)


def pyramid(src: Path, out: Path, *, layout: str = "dz",
            tile_size: typing.Optional[int] = None, overlap: typing.Optional[int] = None,
            format: typing.Optional[str] = None, quality: int = 75,
            background: typing.Tuple[int, int, int] = (255, 255, 255), alpha: bool = False,
            viewer: typing.Union[None, bool, Path] = None,
            progress: typing.Optional[Progress] = None, reading: str = "full",
            fail_on_cut: bool = False) -> int:
    """Writes every zoom level of src, tiled, at out, and with viewer its page; returns the
    tiles' count. See Source.pyramid."""
    _pyramid_options(layout, tile_size, overlap, format, quality, background, alpha, viewer)
    with _open_for_one_call(src, reading, fail_on_cut) as source:
        return source.pyramid(out, layout=layout, tile_size=tile_size, overlap=overlap,
                              format=format, quality=quality, background=background,
                              alpha=alpha, viewer=viewer, progress=progress)


def crop_many(src: Path, requests: typing.Iterable[typing.Tuple[Path, Box]], *,
              progress: typing.Optional[Progress] = None, reading: str = "full",
              fail_on_cut: bool = False) -> typing.List[Status]:
    """Crops every (dst, box) of requests in one pass over src; returns a Status for each.

    When one fails, the zoro.Error raised is the first failure and carries all of them in
    .statuses; the requests that did not fail were still written.
    """
    with _open_for_one_call(src, reading, fail_on_cut) as source:
        return source.crop_many(requests, progress=progress)
