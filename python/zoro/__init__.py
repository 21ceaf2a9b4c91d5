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

A progress callable is called as progress(done, total) after each source row read, done
rising to total, the rows the call reads (none for a box wholly outside the picture). A
false answer other than None (False, 0) cancels the call; an exception it raises stops the
call and comes out of it.

Every call raises zoro.Error (an OSError) for what the library refused or could not do,
with .status and .reason; where the system gave the reason it is also FileNotFoundError,
IsADirectoryError, NotADirectoryError, PermissionError or FileExistsError, with .errno and
.filename. A cancel raises zoro.Cancelled. Arguments of the wrong type raise TypeError,
values out of range ValueError, or zoro.Error with Status.INVALID_ARGUMENT where only the
library judges them (a tile overlap as wide as a tile, a crop of over 2**28 pixels). A
source that ends before its pixel data does warns with CutShortWarning (an error with
fail_on_cut=True).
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
    """Reads the headers of a BMP file, and whether each reading takes it.

    Neither a variant a reading does not take nor pixel data cut short raises or warns: .full
    and .contract say Status.OK, CUT_SHORT or why not, with the words in .full_reason and
    .contract_reason.

    :param path: the file, a str, bytes or os.PathLike.
    :returns: an Info.
    :raises TypeError: path is not a str, bytes or os.PathLike.
    :raises ValueError: a null character in path.
    :raises FileNotFoundError: path does not exist (IsADirectoryError for a folder,
        PermissionError where it may not be read); each is also a zoro.Error.
    :raises zoro.Error: Status.NOT_BMP; SOURCE_CUT where the file ends inside its headers.
    """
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
        """Reads back the headers read at the open, and whether each reading takes the file.

        :returns: an Info, as zoro.info gives it.
        :raises ValueError: the source is closed.
        """
        raw = _native.Info()
        status = _library.zoro_source_info(self._open_handle(), ctypes.byref(raw))
        if status < 0:
            raise Error(_status(status), _status_text(status))
        return _info_from(raw)

    def crop(self, dst: Path, box: Box, *, progress: typing.Optional[Progress] = None) -> None:
        """Writes a box of the picture to dst as a 24-bit BMP file.

        Outside the picture the nearest edge pixel repeats. dst is replaced only once the file
        is complete: a failure or a cancel leaves it as it was, with no part of the new one.

        :param dst: the file to write, a str, bytes or os.PathLike.
        :param box: (left, top, right, bottom) of ints, right and bottom left out; it must hold
            a pixel and may reach past the picture's edges.
        :param progress: called as progress(done, total) after each source row read, done rising
            to total (the rows the call reads); False or 0 cancels, None or true goes on.
        :returns: None.
        :raises TypeError: a box coordinate that is not an int, a dst that is not a path, a
            progress that is not callable.
        :raises ValueError: a box that is not four values, holds no pixel or passes 32-bit
            coordinates; a null character in dst; a closed source.
        :raises PermissionError: dst may not be written (FileNotFoundError where its folder does
            not exist, IsADirectoryError, NotADirectoryError); each is also a zoro.Error with
            Status.CANNOT_WRITE.
        :raises zoro.Error: Status.INVALID_ARGUMENT for a box of more than 2**28 pixels or an
            empty dst; SOURCE_CUT when the source was opened with fail_on_cut and the box takes
            rows it lacks; CANNOT_WRITE.
        :raises zoro.Cancelled: progress asked to stop.
        :warns zoro.CutShortWarning: the box takes rows the source lacks; they are white.
        """
        call = self._call(progress)
        left, top, width, height = _box(box)
        status = _library.zoro_source_crop(self._open_handle(), _name(dst), width, height, left,
                                           top, ctypes.byref(call.options))
        call.finish(status, self._path, self._stacklevel, destination=dst)

    def read_region(self, box: Box, mode: str = "RGB", *, reduce: int = 1,
                    out: typing.Optional[numpy.ndarray] = None,
                    progress: typing.Optional[Progress] = None) -> numpy.ndarray:
        """Reads a box of the picture into a uint8 array, zeros outside the picture.

        Equal to numpy.asarray(Image.open(path).convert(mode).crop(box)). With reduce=N the box
        comes in cells of N x N pixels from its top-left corner, those at the right and bottom
        holding what is left, each pixel its cell's mean rounded half up (alpha too), as
        Pillow's Image.reduce(N, box) makes it.

        :param box: (left, top, right, bottom) of ints, right and bottom left out; it must hold
            a pixel and may reach past the picture's edges.
        :param mode: "RGB", or "RGBA" with the file's alpha where it has one, else 255.
        :param reduce: the side of the cells, an int from 1 (no reduction).
        :param out: an array of the result's shape, uint8, C-contiguous and writeable, filled
            and returned instead of a new one; after a failure or cancel it may hold part of the
            box.
        :param progress: called as progress(done, total) after each source row read, done rising
            to total (the rows the call reads); False or 0 cancels, None or true goes on.
        :returns: a numpy.ndarray of (ceil(height / reduce), ceil(width / reduce), channels).
        :raises TypeError: a box coordinate or reduce that is not an int, an out that is not a
            numpy.ndarray, a progress that is not callable.
        :raises ValueError: a box that is not four values, holds no pixel or passes 32-bit
            coordinates; a mode other than "RGB" or "RGBA"; a reduce below 1; an out of another
            shape, dtype or layout; a closed source.
        :raises zoro.Error: Status.OVER_LIMIT for an array of more than 2**28 pixels, before any
            is allocated; SOURCE_CUT when the source was opened with fail_on_cut and the box
            takes rows it lacks.
        :raises zoro.Cancelled: progress asked to stop.
        :warns zoro.CutShortWarning: the box takes rows the source lacks; they are white.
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
        """Reads the whole picture fitted inside size into a uint8 array.

        One pass over the source makes it, holding a row of it. The aspect is kept: the side
        that meets its bound takes it, the other its share rounded half up (at least 1); a
        picture already inside the bound keeps its size. Each pixel is the mean of the source
        pixels whose centres fall in it, rounded half up, as Pillow's resize(size, Image.BOX)
        computes it to within 1.

        :param size: the bound, an int for a square or (width, height), each at least 1.
        :param mode: "RGB", or "RGBA" with the file's alpha where it has one, else 255.
        :param out: an array of the thumbnail's shape, uint8, C-contiguous and writeable, filled
            and returned instead of a new one; after a failure or cancel it may hold part.
        :param progress: called as progress(done, total) after each source row read, done rising
            to total (the rows the call reads); False or 0 cancels, None or true goes on.
        :returns: a numpy.ndarray of (height, width, channels) of the thumbnail.
        :raises TypeError: an out that is not a numpy.ndarray, a progress that is not callable.
        :raises ValueError: a size that is not an int or a pair of ints, each at least 1; a mode
            other than "RGB" or "RGBA"; an out of another shape, dtype or layout; a closed
            source.
        :raises zoro.Error: Status.OVER_LIMIT for a thumbnail of more than 2**28 pixels, before
            any array is allocated; SOURCE_CUT when the source was opened with fail_on_cut and
            lacks rows.
        :raises zoro.Cancelled: progress asked to stop.
        :warns zoro.CutShortWarning: the source lacks rows; they are white.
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
        """Cuts the picture into tiles, each a 24-bit BMP file in folder.

        The grid starts at the picture's top-left corner. The folder is made, with its parents,
        where it is missing. Neighbouring tiles share overlap columns and rows; edge tiles are
        cut at the picture's edge, or with pad filled out to full size by repeating the edge
        pixels. Each tile is written whole or not at all: a failure or a cancel leaves the tiles
        finished before it.

        :param folder: where the tiles go, a str, bytes or os.PathLike.
        :param size: the tiles' size, an int for squares or (width, height), each at least 1.
        :param overlap: the columns and rows neighbours share, an int from 0 to less than the
            tiles' shorter side.
        :param pad: fill edge tiles out to full size.
        :param name: the file name pattern, in which {row}, {column}, {left} and {top} are
            replaced; None is "tile-{row}-{column}.bmp".
        :param progress: called as progress(done, total) after each source row read, done rising
            to total (the rows the call reads); False or 0 cancels, None or true goes on.
        :param reduce: tile the picture reduced by this, an int from 1, as read_region reduces
            it; the grid, the sizes, {left} and {top} are then the reduced picture's.
        :returns: the number of tiles written.
        :raises TypeError: an overlap or reduce that is not an int, a folder or name that is not
            a path, a progress that is not callable.
        :raises ValueError: a size that is not an int or a pair of ints, each at least 1; a
            negative overlap; a reduce below 1; a closed source.
        :raises PermissionError: the folder or a tile may not be written (NotADirectoryError,
            FileNotFoundError and the like); each is also a zoro.Error with Status.CANNOT_WRITE.
        :raises zoro.Error: Status.INVALID_ARGUMENT for an overlap not less than the tiles'
            shorter side, a name that gives two tiles one name or an empty folder; SOURCE_CUT
            when the source was opened with fail_on_cut and the tiles take rows it lacks;
            CANNOT_WRITE.
        :raises zoro.Cancelled: progress asked to stop.
        :warns zoro.CutShortWarning: the tiles take rows the source lacks; they are white.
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
        """Writes every zoom level of the picture, tiled, at out.

        With viewer, a page that shows the pyramid is written too. Each level is the one below
        reduced 2 x 2, as Pillow's reduce(2) makes it, from the picture down to 1 x 1. Layout
        "dz" (DeepZoom) writes out.dzi, last, and out_files/LEVEL/COLUMN_ROW.EXT, each tile
        widened by the overlap on each side that has a neighbour; "google" writes out/Z/Y/X.EXT
        from the level that fits one tile, edge tiles padded to full size with background. A
        failure or a cancel leaves the tiles written before it, each whole, and no .dzi or page.

        :param out: the name the pyramid's files and folders are made from, a str, bytes or
            os.PathLike.
        :param layout: "dz" or "google".
        :param tile_size: the tiles' side, an int from 1; None is 254 for DeepZoom, 256 for
            Google.
        :param overlap: DeepZoom's overlap, an int from 0 to less than tile_size; None is 1.
            Google's tiles do not overlap.
        :param format: "bmp", "png" or "jpeg"; None is jpeg where the library has it, else bmp.
        :param quality: JPEG's quality, an int from 1 to 100.
        :param background: (red, green, blue) of Google's padding, each from 0 to 255.
        :param alpha: keep the source's alpha in BMP and PNG tiles.
        :param viewer: DeepZoom only: a folder that holds the viewer (openseadragon.min.js,
            LICENSE.txt and images/), to write out.html too, a page that shows the pyramid in a
            browser opened from the disk, with a copy of the viewer in out_viewer/; True for the
            folder ZORO_VIEWER_DIR names, else the one the build or install put beside the
            library; None or False for no page.
        :param progress: called as progress(done, total) after each source row read, done rising
            to total (the rows the call reads); False or 0 cancels, None or true goes on.
        :returns: the number of tiles written.
        :raises TypeError: a tile_size, overlap or quality that is not an int, an out or viewer
            that is not a path, a progress that is not callable.
        :raises ValueError: a layout, format, background, tile_size, overlap or quality outside
            the values above; a closed source.
        :raises FileNotFoundError: viewer is True and no viewer is found (this one is not a
            zoro.Error).
        :raises PermissionError: a file or folder may not be written (NotADirectoryError and the
            like); each is also a zoro.Error with Status.CANNOT_WRITE.
        :raises zoro.Error: Status.INVALID_ARGUMENT for a DeepZoom overlap not less than the
            tile size, a viewer folder that lacks the viewer, or a viewer with Google's layout;
            UNSUPPORTED for a format this library was built without; SOURCE_CUT when the source
            was opened with fail_on_cut and lacks rows; CANNOT_WRITE.
        :raises zoro.Cancelled: progress asked to stop.
        :warns zoro.CutShortWarning: the source lacks rows; they are white.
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
        """Crops every (dst, box) of requests in one pass over the source.

        Each dst is written as crop writes it. A request that fails stops no other: the
        zoro.Error raised is the first failure, and its .statuses hold every request's status,
        the requests that did not fail still written.

        :param requests: an iterable of (dst, box) pairs, dst and box as crop takes them.
        :param progress: called as progress(done, total) after each source row read, done rising
            to total (the rows the call reads); False or 0 cancels, None or true goes on.
        :returns: a list of each request's Status, OK or CUT_SHORT; [] for no requests.
        :raises TypeError: a box coordinate that is not an int, a dst that is not a path, a
            progress that is not callable.
        :raises ValueError: a request that is not a (dst, box) pair or a box that crop refuses,
            before anything is written; a closed source.
        :raises zoro.Error: the first failure, with .statuses: Status.CANNOT_WRITE for a dst
            that cannot be written (also the system's class, such as PermissionError),
            INVALID_ARGUMENT for a box of more than 2**28 pixels, SOURCE_CUT when the source was
            opened with fail_on_cut and a box takes rows it lacks. Two requests for one dst are
            INVALID_ARGUMENT for all, with nothing written.
        :raises zoro.Cancelled: progress asked to stop; .statuses are OK for the requests done
            before and CANCELLED for the rest, whose files are untouched.
        :warns zoro.CutShortWarning: a box takes rows the source lacks; they are white.
        """
        call = self._call(progress)
        requests = list(requests)
        table = (_native.Request * len(requests))()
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
    """Opens a BMP file and reads its headers, for any number of calls on it.

    The Source is a context manager: use it in a with statement, or close() it. A source cut
    short opens, and each call that takes the rows it lacks warns.

    :param path: the file, a str, bytes or os.PathLike.
    :param reading: "full" takes every BMP variant common writers make (OS/2, V4 and V5 headers,
        RLE8 and RLE4, top-down rows, bit fields); "contract" takes uncompressed files stored
        bottom row first at 1, 4, 8, 16, 24 or 32 bits.
    :param fail_on_cut: a source that ends before its pixel data does fails here with
        Status.SOURCE_CUT instead of warning in the calls.
    :returns: a Source.
    :raises TypeError: path is not a str, bytes or os.PathLike.
    :raises ValueError: a reading other than "full" or "contract"; a null character in path.
    :raises FileNotFoundError: path does not exist (IsADirectoryError for a folder,
        PermissionError where it may not be read); each is also a zoro.Error.
    :raises zoro.Error: Status.NOT_BMP; UNSUPPORTED for a variant the reading does not take;
        SOURCE_CUT where the file ends inside its headers, or with fail_on_cut before its pixel
        data does.
    """
    return Source(path, reading, fail_on_cut)


def _open_for_one_call(path, reading, fail_on_cut):
    source = Source(path, reading, fail_on_cut)
    source._stacklevel = 4
    return source


def crop(src: Path, dst: Path, box: Box, *, progress: typing.Optional[Progress] = None,
         reading: str = "full", fail_on_cut: bool = False) -> None:
    """Writes a box of a BMP file to dst as a 24-bit BMP file.

    Outside the picture the nearest edge pixel repeats; dst is replaced only once complete. See
    Source.crop.

    :param src: the BMP file, a str, bytes or os.PathLike.
    :param dst: the file to write, a str, bytes or os.PathLike; it may be src.
    :param box: (left, top, right, bottom) of ints, right and bottom left out, holding a pixel.
    :param progress: called as progress(done, total) after each source row read, done rising to
        total (the rows the call reads); False or 0 cancels, None or true goes on.
    :param reading: "full" or "contract", as zoro.open takes it.
    :param fail_on_cut: a source cut short fails with Status.SOURCE_CUT instead of warning.
    :returns: None.
    :raises TypeError: as Source.crop, and a src that is not a path.
    :raises ValueError: as Source.crop, and a reading other than "full" or "contract".
    :raises FileNotFoundError: src, or dst's folder, does not exist; IsADirectoryError,
        NotADirectoryError and PermissionError likewise; each is also a zoro.Error.
    :raises zoro.Error: as zoro.open for src, and as Source.crop.
    :raises zoro.Cancelled: progress asked to stop; dst is as it was.
    :warns zoro.CutShortWarning: the box takes rows the source lacks; they are white.
    """
    _box(box)
    with _open_for_one_call(src, reading, fail_on_cut) as source:
        source.crop(dst, box, progress=progress)


def read_region(path: Path, box: Box, mode: str = "RGB", *, reduce: int = 1,
                out: typing.Optional[numpy.ndarray] = None,
                progress: typing.Optional[Progress] = None, reading: str = "full",
                fail_on_cut: bool = False) -> numpy.ndarray:
    """Reads a box of a BMP file into a uint8 array, zeros outside the picture.

    Equal to numpy.asarray(Image.open(path).convert(mode).crop(box)); with reduce=N, to Pillow's
    Image.reduce(N, box) of it. See Source.read_region.

    :param path: the BMP file, a str, bytes or os.PathLike.
    :param box: (left, top, right, bottom) of ints, right and bottom left out, holding a pixel.
    :param mode: "RGB" or "RGBA".
    :param reduce: the side of the cells the box is averaged in, an int from 1.
    :param out: an array of the result's shape, uint8 and C-contiguous, to fill and return.
    :param progress: called as progress(done, total) after each source row read, done rising to
        total (the rows the call reads); False or 0 cancels, None or true goes on.
    :param reading: "full" or "contract", as zoro.open takes it.
    :param fail_on_cut: a source cut short fails with Status.SOURCE_CUT instead of warning.
    :returns: a numpy.ndarray of (ceil(height / reduce), ceil(width / reduce), channels).
    :raises TypeError: as Source.read_region, and a path that is not a str, bytes or
        os.PathLike.
    :raises ValueError: as Source.read_region (empty box, unknown mode, reduce below 1, out
        unfit), and a reading other than "full" or "contract".
    :raises FileNotFoundError: path does not exist (IsADirectoryError for a folder,
        PermissionError where it may not be read); each is also a zoro.Error.
    :raises zoro.Error: as zoro.open for the file; Status.OVER_LIMIT for an array of more than
        2**28 pixels, before any is allocated.
    :raises zoro.Cancelled: progress asked to stop.
    :warns zoro.CutShortWarning: the box takes rows the source lacks; they are white.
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
    """Reads a BMP file fitted inside size into a uint8 array.

    One pass makes it, holding a row of it; the aspect is kept, and a picture already inside the
    bound keeps its size. See Source.thumbnail.

    :param path: the BMP file, a str, bytes or os.PathLike.
    :param size: the bound, an int for a square or (width, height), each at least 1.
    :param mode: "RGB" or "RGBA".
    :param out: an array of the thumbnail's shape, uint8 and C-contiguous, to fill and return.
    :param progress: called as progress(done, total) after each source row read, done rising to
        total (the rows the call reads); False or 0 cancels, None or true goes on.
    :param reading: "full" or "contract", as zoro.open takes it.
    :param fail_on_cut: a source cut short fails with Status.SOURCE_CUT instead of warning.
    :returns: a numpy.ndarray of (height, width, channels) of the thumbnail.
    :raises TypeError: as Source.thumbnail, and a path that is not a str, bytes or os.PathLike.
    :raises ValueError: as Source.thumbnail, and a reading other than "full" or "contract".
    :raises FileNotFoundError: path does not exist (IsADirectoryError for a folder,
        PermissionError where it may not be read); each is also a zoro.Error.
    :raises zoro.Error: as zoro.open for the file; Status.OVER_LIMIT for a thumbnail of more
        than 2**28 pixels, before any array is allocated.
    :raises zoro.Cancelled: progress asked to stop.
    :warns zoro.CutShortWarning: the source lacks rows; they are white.
    """
    _size(size, "size")
    _mode(mode)
    with _open_for_one_call(path, reading, fail_on_cut) as source:
        return source.thumbnail(size, mode, out=out, progress=progress)


def tile(src: Path, folder: Path, size: Size, *, overlap: int = 0, pad: bool = False,
         name: typing.Optional[str] = None, progress: typing.Optional[Progress] = None,
         reduce: int = 1, reading: str = "full", fail_on_cut: bool = False) -> int:
    """Cuts a BMP file into tiles, each a 24-bit BMP file in folder.

    The grid starts at the picture's top-left corner. See Source.tile.

    :param src: the BMP file, a str, bytes or os.PathLike.
    :param folder: where the tiles go, made where it is missing.
    :param size: the tiles' size, an int for squares or (width, height), each at least 1.
    :param overlap: the columns and rows neighbours share, from 0 to less than the tiles'
        shorter side.
    :param pad: fill edge tiles out to full size instead of cutting them at the picture's edge.
    :param name: the file name pattern with {row}, {column}, {left} and {top}; None is
        "tile-{row}-{column}.bmp".
    :param progress: called as progress(done, total) after each source row read, done rising to
        total (the rows the call reads); False or 0 cancels, None or true goes on.
    :param reduce: tile the picture reduced by this, an int from 1.
    :param reading: "full" or "contract", as zoro.open takes it.
    :param fail_on_cut: a source cut short fails with Status.SOURCE_CUT instead of warning.
    :returns: the number of tiles written.
    :raises TypeError: as Source.tile, and a src that is not a path.
    :raises ValueError: as Source.tile, and a reading other than "full" or "contract".
    :raises FileNotFoundError: src does not exist (IsADirectoryError, PermissionError and the
        like for src, the folder or a tile); each is also a zoro.Error.
    :raises zoro.Error: as zoro.open for src, and as Source.tile.
    :raises zoro.Cancelled: progress asked to stop; the tiles finished before stay.
    :warns zoro.CutShortWarning: the tiles take rows the source lacks; they are white.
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
    """Writes every zoom level of a BMP file, tiled, at out.

    With viewer, a page that shows the pyramid is written too. See Source.pyramid.

    :param src: the BMP file, a str, bytes or os.PathLike.
    :param out: the name the pyramid's files and folders are made from.
    :param layout: "dz" (DeepZoom) or "google".
    :param tile_size: the tiles' side, an int from 1; None is 254 for DeepZoom, 256 for Google.
    :param overlap: DeepZoom's overlap, from 0 to less than tile_size; None is 1.
    :param format: "bmp", "png" or "jpeg"; None is jpeg where the library has it.
    :param quality: JPEG's quality, from 1 to 100.
    :param background: (red, green, blue) of Google's padding, each from 0 to 255.
    :param alpha: keep the source's alpha in BMP and PNG tiles.
    :param viewer: a folder holding the viewer, True to find it, or None for no page.
    :param progress: called as progress(done, total) after each source row read, done rising to
        total (the rows the call reads); False or 0 cancels, None or true goes on.
    :param reading: "full" or "contract", as zoro.open takes it.
    :param fail_on_cut: a source cut short fails with Status.SOURCE_CUT instead of warning.
    :returns: the number of tiles written.
    :raises TypeError: as Source.pyramid, and a src that is not a path.
    :raises ValueError: as Source.pyramid, and a reading other than "full" or "contract".
    :raises FileNotFoundError: src does not exist (IsADirectoryError, PermissionError and the
        like for src or what is written, each also a zoro.Error), or viewer is True and no
        viewer is found.
    :raises zoro.Error: as zoro.open for src, and as Source.pyramid.
    :raises zoro.Cancelled: progress asked to stop; the tiles written before stay.
    :warns zoro.CutShortWarning: the source lacks rows; they are white.
    """
    _pyramid_options(layout, tile_size, overlap, format, quality, background, alpha, viewer)
    with _open_for_one_call(src, reading, fail_on_cut) as source:
        return source.pyramid(out, layout=layout, tile_size=tile_size, overlap=overlap,
                              format=format, quality=quality, background=background,
                              alpha=alpha, viewer=viewer, progress=progress)


def crop_many(src: Path, requests: typing.Iterable[typing.Tuple[Path, Box]], *,
              progress: typing.Optional[Progress] = None, reading: str = "full",
              fail_on_cut: bool = False) -> typing.List[Status]:
    """Crops every (dst, box) of requests in one pass over a BMP file.

    A request that fails stops no other: the zoro.Error raised is the first failure, and its
    .statuses hold every request's status, the requests that did not fail still written. See
    Source.crop_many.

    :param src: the BMP file, a str, bytes or os.PathLike.
    :param requests: an iterable of (dst, box) pairs, each as crop takes it.
    :param progress: called as progress(done, total) after each source row read, done rising to
        total (the rows the call reads); False or 0 cancels, None or true goes on.
    :param reading: "full" or "contract", as zoro.open takes it.
    :param fail_on_cut: a source cut short fails with Status.SOURCE_CUT instead of warning.
    :returns: a list of each request's Status, OK or CUT_SHORT.
    :raises TypeError: as Source.crop_many, and a src that is not a path.
    :raises ValueError: as Source.crop_many, and a reading other than "full" or "contract".
    :raises FileNotFoundError: src does not exist (IsADirectoryError, PermissionError and the
        like for src or a dst); each is also a zoro.Error.
    :raises zoro.Error: as zoro.open for src; the first failed request's, with .statuses.
    :raises zoro.Cancelled: progress asked to stop; .statuses say which requests were done.
    :warns zoro.CutShortWarning: a box takes rows the source lacks; they are white.
    """
    with _open_for_one_call(src, reading, fail_on_cut) as source:
        return source.crop_many(requests, progress=progress)
