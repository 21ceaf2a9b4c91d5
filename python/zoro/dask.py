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
    """The picture at path as a lazy dask.array.Array of shape (height, width, channels).

    chunks are (rows, columns) of the array, as dask.array takes them ("auto" too). mode is
    "RGB" or "RGBA", as read_region takes it. With reduce=N the array is the picture reduced
    by N, (ceil(height / N), ceil(width / N)), each pixel the mean of its N x N cell from the
    top-left corner rounded half up, the cells at the right and bottom holding what is left:
    exactly zoro.read_region(path, (0, 0, width, height), reduce=N). The headers are read
    here; the pixels when the array is computed, a chunk at a time. Raises what
    zoro.info raises for a source it cannot read, ValueError for a mode or reduce it does
    not take; computing raises what read_region raises.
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
