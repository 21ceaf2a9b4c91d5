"""A BMP file as a lazy Dask array whose chunks are region reads.

    import zoro.dask
    scan = zoro.dask.read("scan.bmp", chunks=(4096, 4096))     # (height, width, 3) uint8
    print(scan.mean().compute())                                # chunk by chunk

Each chunk is one read_region on a handle kept by the thread that computes it, in whatever
process or machine that is: a worker reads its own chunks' rows and no others, so memory is
a chunk a thread, never the picture. With a dask.distributed Client the file must be
readable by the same absolute path on every worker.
"""
from __future__ import annotations

import os
import threading

import dask.array
import numpy
from dask.base import tokenize

from . import Path, Source, _mode, _reduce

__all__ = ["read"]

# Handles of the thread that computes chunks, by path and reading: opened on its first
# chunk, kept for the next ones.
_handles = threading.local()


def _source(path, reading):
    kept = getattr(_handles, "sources", None)
    if kept is None:
        kept = _handles.sources = {}
    source = kept.get((path, reading))
    if source is None:
        source = kept[(path, reading)] = Source(path, reading=reading)
    return source


def _chunk(path, reading, box, mode, reduce):
    return _source(path, reading).read_region(box, mode, reduce=reduce)


def read(path: Path, chunks=(4096, 4096), mode: str = "RGB", reduce: int = 1, *,
         reading: str = "full") -> dask.array.Array:
    """Reads the picture at path as a lazy dask.array.Array of uint8.

    Only the headers are read here; computing reads each chunk with one read_region on a handle
    its thread keeps, so that memory is a chunk a thread, never the picture. With reduce=N the
    array is exactly zoro.read_region(path, (0, 0, width, height), reduce=N): each pixel the
    mean of its N x N cell from the top-left corner rounded half up, the cells at the right and
    bottom holding what is left.

    :param path: the BMP file, a str, bytes or os.PathLike; with a dask.distributed Client,
        every worker must read it by the same absolute path.
    :param chunks: the chunks' (rows, columns), or what dask.array takes ("auto" too).
    :param mode: "RGB" or "RGBA", as read_region takes it.
    :param reduce: the side of the cells, an int from 1 (no reduction).
    :param reading: "full" or "contract", as zoro.open takes it.
    :returns: a dask.array.Array of (ceil(height / reduce), ceil(width / reduce), channels).
    :raises TypeError: a reduce that is not an int, a path that is not a str, bytes or
        os.PathLike.
    :raises ValueError: a mode other than "RGB" or "RGBA", a reduce below 1, a reading other
        than "full" or "contract".
    :raises FileNotFoundError: path does not exist (IsADirectoryError for a folder,
        PermissionError where it may not be read); each is also a zoro.Error.
    :raises zoro.Error: as zoro.open for the file: Status.NOT_BMP, UNSUPPORTED or SOURCE_CUT.
        Computing raises what read_region raises, and warns zoro.CutShortWarning for a chunk
        that takes rows the file lacks.
    """
    _, channels = _mode(mode)
    reduce = _reduce(reduce)
    path = os.path.abspath(path)
    with Source(path, reading=reading) as source:
        picture = source.info()
    width, height = picture.width, picture.height
    shape = (-(-height // reduce), -(-width // reduce), channels)
    if isinstance(chunks, tuple) and len(chunks) == 2:
        chunks = chunks + (channels,)
    chunks = dask.array.core.normalize_chunks(chunks, shape, dtype=numpy.uint8)
    stat = os.stat(path)
    name = "zoro-read-" + tokenize(path, stat.st_mtime_ns, stat.st_size, mode,
                                   reduce, reading, chunks)
    graph = {}
    top = 0
    for i, rows in enumerate(chunks[0]):
        left = 0
        for j, columns in enumerate(chunks[1]):
            # Only the last cells of a row or column are cut, at the picture's edge.
            box = (left * reduce, top * reduce, min((left + columns) * reduce, width),
                   min((top + rows) * reduce, height))
            graph[(name, i, j, 0)] = (_chunk, path, reading, box, mode, reduce)
            left += columns
        top += rows
    return dask.array.Array(graph, name, chunks, dtype=numpy.uint8,
                            meta=numpy.empty((0, 0, 0), dtype=numpy.uint8))
