"""The C declarations of libzoro, as ctypes sees them."""
import ctypes
import os

# Enums are C ints.
c_enum = ctypes.c_int

PROGRESS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int64, ctypes.c_int64)


class _Sized(ctypes.Structure):
    """A struct that begins with its own size, which the library checks."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.struct_size = ctypes.sizeof(self)


class Options(_Sized):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("reading", c_enum),
        ("fail_on_cut", ctypes.c_int),
        ("max_pixels", ctypes.c_int64),
        ("max_bytes", ctypes.c_int64),
        ("progress", PROGRESS),
        ("context", ctypes.c_void_p),
        ("reason", ctypes.POINTER(ctypes.c_char)),
        ("reason_size", ctypes.c_size_t),
    ]


class Info(_Sized):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("depth", ctypes.c_int32),
        ("top_down", ctypes.c_int),
        ("compression", ctypes.c_uint32),
        ("header_size", ctypes.c_uint32),
        ("full", c_enum),
        ("contract", c_enum),
        ("full_reason", ctypes.c_char * 128),
        ("contract_reason", ctypes.c_char * 128),
    ]


class Request(_Sized):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("left", ctypes.c_int32),
        ("top", ctypes.c_int32),
        ("edges", c_enum),
        ("path", ctypes.c_char_p),
        ("pixels", ctypes.POINTER(ctypes.c_uint8)),
        ("stride", ctypes.c_ssize_t),
        ("layout", c_enum),
        ("reduce", ctypes.c_int32),
        ("alpha", ctypes.c_int),
    ]


class Tiling(_Sized):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("tile_width", ctypes.c_int32),
        ("tile_height", ctypes.c_int32),
        ("overlap", ctypes.c_int32),
        ("pad", ctypes.c_int),
        ("pattern", ctypes.c_char_p),
        ("reduce", ctypes.c_int32),
        ("alpha", ctypes.c_int),
    ]


class PyramidOptions(_Sized):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("layout", c_enum),
        ("tile_size", ctypes.c_int32),
        ("overlap", ctypes.c_int32),
        ("format", ctypes.c_char_p),
        ("quality", ctypes.c_int32),
        ("background", ctypes.c_uint8 * 3),
        ("alpha", ctypes.c_int),
        ("viewer", ctypes.c_char_p),
    ]


def bind(library):
    """Declares every function the package calls, so ctypes converts and checks arguments."""
    i32 = ctypes.c_int32
    options = ctypes.POINTER(Options)
    out_i32 = ctypes.POINTER(i32)

    def declare(name, restype, *argtypes):
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = list(argtypes)

    declare("zoro_status_text", ctypes.c_char_p, c_enum)
    declare("zoro_version", ctypes.c_char_p)
    source = ctypes.c_void_p
    declare("zoro_close", None, source)
    declare("zoro_source_info", c_enum, source, ctypes.POINTER(Info))
    declare("zoro_source_crop", c_enum, source, ctypes.c_char_p, i32, i32, i32, i32, options)
    declare("zoro_source_read_region", c_enum, source, ctypes.POINTER(Request), out_i32, out_i32,
            options)
    declare("zoro_source_crop_many", c_enum, source, ctypes.POINTER(Request), ctypes.c_size_t,
            ctypes.POINTER(c_enum), options)
    declare("zoro_source_tile", c_enum, source, ctypes.c_char_p, ctypes.POINTER(Tiling),
            ctypes.POINTER(ctypes.c_int64), options)
    declare("zoro_source_thumbnail", c_enum, source, ctypes.POINTER(Request), out_i32, out_i32,
            options)
    declare("zoro_thumbnail_size", c_enum, i32, i32, i32, i32, out_i32, out_i32)
    declare("zoro_source_pyramid", c_enum, source, ctypes.c_char_p, ctypes.POINTER(PyramidOptions),
            ctypes.POINTER(ctypes.c_int64), options)
    # Windows paths go through the UTF-16 functions, where c_wchar_p is 16 bits wide; on
    # other systems it is 32 bits and the bytes functions take any name the system has.
    suffix, text = ("_w", ctypes.c_wchar_p) if os.name == "nt" else ("", ctypes.c_char_p)
    declare("zoro_open" + suffix, source, text, options, ctypes.POINTER(c_enum))
    declare("zoro_info_of" + suffix, c_enum, text, ctypes.POINTER(Info), options)
    return library
