import errno
import importlib
import inspect
import os
import pathlib
import pickle
import re
import struct

import numpy
import pytest
from PIL import Image

import zoro
from conftest import HEIGHT, WIDTH, bmp_bytes, picture

# Boxes on the 7 x 5 sources, as Pillow takes them.
BOXES = {
    "inside": (1, 1, 5, 4),
    "whole": (0, 0, WIDTH, HEIGHT),
    "across_left": (-2, 1, 3, 4),
    "across_top": (1, -3, 4, 2),
    "across_right": (5, 1, 10, 4),
    "across_bottom": (2, 3, 5, 9),
    "around": (-1, -2, WIDTH + 3, HEIGHT + 1),
    "outside_below_right": (10, 10, 13, 12),
    "outside_above_left": (-5, -5, -1, -2),
    "first_pixel": (0, 0, 1, 1),
    "last_pixel": (WIDTH - 1, HEIGHT - 1, WIDTH, HEIGHT),
}
INSIDE = (1, 1, 5, 4)


def pillow_crop(path, box, mode="RGB"):
    return numpy.asarray(Image.open(path).convert(mode).crop(box))


def edge_model(pixels, box):
    """The box of pixels where every outside position takes the nearest edge pixel."""
    left, top, right, bottom = box
    pad = max(0, -left, -top, right - pixels.shape[1], bottom - pixels.shape[0])
    padded = numpy.pad(pixels, ((pad, pad), (pad, pad), (0, 0)), mode="edge")
    return padded[top + pad:bottom + pad, left + pad:right + pad]


def read_back(path):
    return numpy.asarray(Image.open(path).convert("RGB"))


# Every public call on a source, writing what it writes under `out`.
CALLS = {
    "info": lambda src, out, **kw: zoro.info(src),
    "crop": lambda src, out, **kw: zoro.crop(src, out / "crop.bmp", INSIDE, **kw),
    "read_region": lambda src, out, **kw: zoro.read_region(src, INSIDE, **kw),
    "thumbnail": lambda src, out, **kw: zoro.thumbnail(src, 4, **kw),
    "tile": lambda src, out, **kw: zoro.tile(src, out / "tiles", 3, **kw),
    "crop_many": lambda src, out, **kw: zoro.crop_many(src, [(out / "many.bmp", INSIDE)], **kw),
}
MAKERS = [name for name in CALLS if name != "info"]


class TestReadRegion:
    @pytest.mark.parametrize("box", BOXES.values(), ids=BOXES.keys())
    @pytest.mark.parametrize("mode", ["RGB", "RGBA"], ids=["RGB", "RGBA"])
    @pytest.mark.parametrize("kind", ["rgb24", "palette8", "rgba32", "bitfields32",
                                      "top_down24"])
    def test_equals_pillow(self, sources, kind, mode, box):
        if (kind, mode) == ("rgba32", "RGBA"):
            pytest.skip("Pillow writes alpha at 32 bits without a mask, and reads it back "
                        "as RGB")
        region = zoro.read_region(sources[kind], box, mode)
        expected = pillow_crop(sources[kind], box, mode)
        assert region.dtype == numpy.uint8
        assert region.shape == expected.shape
        numpy.testing.assert_array_equal(region, expected)

    @pytest.mark.parametrize("box, mode", [
        ((3, 1, 2, 4), "RGB"),
        ((1, 3, 4, 2), "RGB"),
        (INSIDE, "L"),
        (INSIDE, "rgb"),
        (INSIDE, "BGR"),
        ((1, 2, 3), "RGB"),
    ], ids=["right_before_left", "bottom_above_top", "grey", "lower_case", "bgr", "three"])
    def test_refuses(self, rgb24, box, mode):
        with pytest.raises(ValueError):
            zoro.read_region(rgb24, box, mode)

    @pytest.mark.parametrize("box", [(0.5, 1.5, 3.5, 4.6), (0, 0, 3.0, 4), (0, 0, "3", 4),
                                     (0, 0, None, 4)], ids=["halves", "whole_float", "text",
                                                            "none"])
    def test_refuses_boxes_that_are_not_integers(self, rgb24, box):
        with pytest.raises(TypeError, match="must be an int"):
            zoro.read_region(rgb24, box)

    def test_takes_numpy_integers(self, rgb24):
        box = tuple(numpy.int64(v) for v in INSIDE)
        numpy.testing.assert_array_equal(zoro.read_region(rgb24, box), pillow_crop(rgb24, INSIDE))

    def test_refuses_a_box_past_the_limit_before_allocating_it(self, rgb24):
        # 27.9 GiB if NumPy were asked first.
        with pytest.raises(zoro.Error) as caught:
            zoro.read_region(rgb24, (0, 0, 100000, 100000))
        assert caught.value.status == zoro.Status.OVER_LIMIT
        assert "268435456" in caught.value.reason

    def test_is_a_fresh_writable_array(self, rgb24):
        first = zoro.read_region(rgb24, INSIDE)
        first[:] = 0
        assert zoro.read_region(rgb24, INSIDE).any()
        assert first.flags.c_contiguous and first.flags.writeable


class TestCrop:
    @pytest.mark.parametrize("box", [BOXES[n] for n in ("inside", "whole", "first_pixel",
                                                        "last_pixel")],
                             ids=["inside", "whole", "first_pixel", "last_pixel"])
    @pytest.mark.parametrize("kind", ["rgb24", "palette8", "rgba32", "bitfields32",
                                      "top_down24"])
    def test_equals_pillow_inside(self, sources, tmp_path, kind, box):
        dst = tmp_path / "out.bmp"
        assert zoro.crop(sources[kind], dst, box) is None
        numpy.testing.assert_array_equal(read_back(dst), pillow_crop(sources[kind], box))
        assert zoro.info(dst).depth == 24

    @pytest.mark.parametrize("name", ["across_left", "across_top", "across_right",
                                      "across_bottom", "around", "outside_below_right",
                                      "outside_above_left"])
    def test_repeats_the_edge_outside(self, rgb24, tmp_path, name):
        dst = tmp_path / "out.bmp"
        zoro.crop(rgb24, dst, BOXES[name])
        numpy.testing.assert_array_equal(read_back(dst), edge_model(picture(), BOXES[name]))

    def test_replaces_an_existing_destination(self, rgb24, tmp_path):
        dst = tmp_path / "out.bmp"
        dst.write_bytes(b"old" * 1000)
        zoro.crop(rgb24, dst, INSIDE)
        numpy.testing.assert_array_equal(read_back(dst), pillow_crop(rgb24, INSIDE))

    @pytest.mark.parametrize("before", [None, b"old" * 1000], ids=["absent", "existing"])
    def test_a_cancel_halfway_leaves_the_destination_as_it_was(self, sources, tmp_path,
                                                                before):
        dst = tmp_path / "out.bmp"
        if before is not None:
            dst.write_bytes(before)
        with pytest.raises(zoro.Cancelled), zoro.open(sources["tall24"]) as source:
            # Half of the rows are written by then.
            source.crop(dst, (0, 0, 16, 600), progress=lambda done, total: done < total // 2)
        assert list(tmp_path.iterdir()) == ([] if before is None else [dst])
        if before is not None:
            assert dst.read_bytes() == before

    @pytest.mark.parametrize("box", [(3, 1, 3, 4), (1, 2, 5, 2), (2, 2, 2, 2), (3, 1, 2, 4),
                                     (1, 3, 4, 2)],
                             ids=["zero_width", "zero_height", "zero_both",
                                  "right_before_left", "bottom_above_top"])
    def test_every_call_refuses_empty_boxes_alike(self, rgb24, tmp_path, box):
        calls = [lambda: zoro.crop(rgb24, tmp_path / "out.bmp", box),
                 lambda: zoro.read_region(rgb24, box),
                 lambda: zoro.read_region(rgb24, box, reduce=2),
                 lambda: zoro.crop_many(rgb24, [(tmp_path / "out.bmp", box)])]
        for call in calls:
            with pytest.raises(ValueError, match="must be greater than"):
                call()
        assert not (tmp_path / "out.bmp").exists()

    def test_unwritable_destination_is_the_destinations_fault(self, rgb24, tmp_path):
        dst = tmp_path / "no-folder" / "out.bmp"
        with pytest.raises(FileNotFoundError) as caught:
            zoro.crop(rgb24, dst, INSIDE)
        assert caught.value.status == zoro.Status.CANNOT_WRITE
        assert (caught.value.errno, caught.value.filename) == (errno.ENOENT, dst)
        assert os.strerror(errno.ENOENT) in str(caught.value)


@pytest.mark.parametrize("call", [CALLS[name] for name in MAKERS], ids=MAKERS)
def test_invalid_reading_is_refused(rgb24, tmp_path, call):
    with pytest.raises(ValueError):
        call(rgb24, tmp_path, reading="fast")
    assert list(tmp_path.iterdir()) == []


class TestFailures:
    @pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
    def test_missing_source(self, tmp_path, call):
        src = tmp_path / "absent.bmp"
        with pytest.raises(FileNotFoundError) as caught:
            call(src, tmp_path)
        assert caught.value.errno == errno.ENOENT
        assert caught.value.filename is src
        assert isinstance(caught.value, zoro.Error)
        assert caught.value.status == zoro.Status.NO_SUCH_FILE

    # What each broken source holds, and what every call says of it.
    BROKEN = {
        "not_bmp": (lambda path: path.write_bytes(b"GIF89a" + bytes(200)),
                    zoro.Status.NOT_BMP),
        "headers_cut": (lambda path: path.write_bytes(bmp_bytes(picture())[:30]),
                        zoro.Status.SOURCE_CUT),
        "folder": (lambda path: path.mkdir(), zoro.Status.CANNOT_READ),
        "jpeg": (lambda path: path.write_bytes(bmp_bytes(picture(), compression=4)),
                 zoro.Status.UNSUPPORTED),
    }

    @pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
    @pytest.mark.parametrize("case", BROKEN.values(), ids=BROKEN.keys())
    def test_broken_source(self, tmp_path, case, call):
        make, status = case
        src = tmp_path / "source.bmp"
        make(src)
        if call is CALLS["info"] and status == zoro.Status.UNSUPPORTED:
            pytest.skip("info reports a variant instead of failing")
        with pytest.raises(zoro.Error) as caught:
            call(src, tmp_path)
        assert caught.value.status == status
        assert str(caught.value) == caught.value.reason != ""
        assert sorted(p.name for p in tmp_path.iterdir()) == ["source.bmp"]

    def test_unsupported_compression_is_named(self, tmp_path):
        src = tmp_path / "jpeg.bmp"
        self.BROKEN["jpeg"][0](src)
        with pytest.raises(zoro.Error) as caught:
            zoro.read_region(src, INSIDE)
        assert "jpeg" in caught.value.reason.lower()
        about = zoro.info(src)
        assert (about.compression, about.full, about.contract) == (
            4, zoro.Status.UNSUPPORTED, zoro.Status.UNSUPPORTED)
        assert "jpeg" in about.full_reason.lower()

    @pytest.mark.parametrize("box", [(0, 0, 2**32 + 2, 2), (-2**31 - 1, 0, 1, 1)],
                             ids=["wide", "far_left"])
    def test_boxes_beyond_32_bits_are_refused_not_wrapped(self, rgb24, box):
        with pytest.raises(ValueError):
            zoro.read_region(rgb24, box)

    def test_errors_survive_pickling(self):
        error = pickle.loads(pickle.dumps(zoro.Error(zoro.Status.NOT_BMP, "not BMP")))
        assert (error.status, error.reason, str(error)) == (zoro.Status.NOT_BMP, "not BMP",
                                                             "not BMP")

    def test_system_errors_are_the_systems_own_classes(self, rgb24, tmp_path):
        folder = tmp_path / "folder.bmp"
        folder.mkdir()
        with pytest.raises(IsADirectoryError) as caught:
            zoro.read_region(folder, INSIDE)
        assert (caught.value.errno, caught.value.filename) == (errno.EISDIR, folder)
        assert caught.value.status == zoro.Status.CANNOT_READ
        (tmp_path / "file").write_bytes(b"")
        with pytest.raises(NotADirectoryError) as caught:
            zoro.crop(rgb24, tmp_path / "file" / "out.bmp", INSIDE)
        assert caught.value.status == zoro.Status.CANNOT_WRITE
        moved = pickle.loads(pickle.dumps(caught.value))
        assert isinstance(moved, NotADirectoryError) and isinstance(moved, zoro.Error)
        assert (moved.errno, moved.status, str(moved)) == (errno.ENOTDIR,
                                                           zoro.Status.CANNOT_WRITE,
                                                           str(caught.value))


class TestInfo:
    @pytest.mark.parametrize("kind, expected", [
        ("rgb24", dict(depth=24, top_down=False, compression=0, header_size=40)),
        ("palette8", dict(depth=8, top_down=False, compression=0, header_size=40)),
        ("bitfields32", dict(depth=32, top_down=False, compression=3, header_size=108)),
        ("top_down24", dict(depth=24, top_down=True, compression=0, header_size=40)),
    ])
    def test_headers(self, sources, kind, expected):
        about = zoro.info(sources[kind])
        assert (about.width, about.height) == (WIDTH, HEIGHT)
        assert {key: getattr(about, key) for key in expected} == expected
        assert isinstance(about.top_down, bool)
        assert (about.full, about.full_reason) == (zoro.Status.OK, "")

    @pytest.mark.parametrize("kind, taken", [
        ("rgb24", True), ("palette8", True), ("top_down24", False), ("bitfields32", False),
    ])
    def test_contract_reading(self, sources, kind, taken):
        about = zoro.info(sources[kind])
        if taken:
            assert (about.contract, about.contract_reason) == (zoro.Status.OK, "")
            zoro.read_region(sources[kind], INSIDE, reading="contract")
        else:
            assert about.contract == zoro.Status.UNSUPPORTED and about.contract_reason
            with pytest.raises(zoro.Error) as caught:
                zoro.read_region(sources[kind], INSIDE, reading="contract")
            assert caught.value.status == zoro.Status.UNSUPPORTED

    def test_is_frozen(self, rgb24):
        with pytest.raises(AttributeError):
            zoro.info(rgb24).width = 1


@pytest.fixture
def cut(rgb24, tmp_path):
    """rgb24 without its top row and part of the next: rows are stored bottom first."""
    data = rgb24.read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    stride = (WIDTH * 3 + 3) & ~3
    path = tmp_path / "cut.bmp"
    path.write_bytes(data[:offset + 3 * stride + 10])
    return path


class TestCutShort:
    @pytest.mark.parametrize("call", [CALLS[name] for name in MAKERS], ids=MAKERS)
    def test_warns_and_still_works(self, cut, tmp_path, call):
        with pytest.warns(zoro.CutShortWarning):
            result = call(cut, tmp_path)
        if isinstance(result, list):
            assert result == [zoro.Status.CUT_SHORT]

    @pytest.mark.parametrize("call", [CALLS[name] for name in MAKERS], ids=MAKERS)
    def test_fails_when_asked(self, cut, tmp_path, call):
        with pytest.raises(zoro.Error) as caught:
            call(cut, tmp_path, fail_on_cut=True)
        assert caught.value.status == zoro.Status.SOURCE_CUT
        assert sorted(p.name for p in tmp_path.iterdir()) == ["cut.bmp"]

    def test_a_box_in_the_rows_held_is_whole(self, cut, recwarn):
        region = zoro.read_region(cut, (0, 2, WIDTH, HEIGHT))
        numpy.testing.assert_array_equal(region, picture()[2:])
        assert not [w for w in recwarn if issubclass(w.category, zoro.CutShortWarning)]

    def test_rows_present_are_read_and_missing_ones_white(self, cut):
        with pytest.warns(zoro.CutShortWarning):
            region = zoro.read_region(cut, (0, 0, WIDTH, HEIGHT))
        numpy.testing.assert_array_equal(region[2:], picture()[2:])
        assert (region[0] == 255).all()

    def test_info_reports_it(self, cut, recwarn):
        about = zoro.info(cut)
        assert (about.full, about.contract) == (zoro.Status.CUT_SHORT,) * 2
        assert about.full_reason and about.contract_reason
        assert not recwarn.list


# Calls that report progress on the 600-row source, and what each returns once done.
PROGRESSING = {
    "crop": (lambda src, out, progress: zoro.crop(src, out / "crop.bmp", (0, 0, 16, 600),
                                                  progress=progress), None),
    "tile": (lambda src, out, progress: zoro.tile(src, out / "tiles", 8, progress=progress),
             150),
    "crop_many": (lambda src, out, progress: zoro.crop_many(
        src, [(out / "a.bmp", (0, 0, 16, 300)), (out / "b.bmp", (0, 300, 16, 600))],
        progress=progress), [zoro.Status.OK] * 2),
}


@pytest.mark.parametrize("name", PROGRESSING)
class TestProgress:
    def test_counts_up_to_the_total(self, sources, tmp_path, name):
        seen = []
        PROGRESSING[name][0](sources["tall24"], tmp_path,
                             lambda done, total: seen.append((done, total)))
        assert seen
        assert len({total for _, total in seen}) == 1
        dones = [done for done, _ in seen]
        assert dones == sorted(dones) and 0 <= dones[0] and dones[-1] <= seen[0][1]

    @pytest.mark.parametrize("answer", [True, None, 1])
    def test_continues(self, sources, tmp_path, name, answer):
        call, made = PROGRESSING[name]
        seen = []

        def keep_going(done, total):
            seen.append((done, total))
            return answer

        result = call(sources["tall24"], tmp_path, keep_going)
        # Every tile or request was made, and the pass went on to its last row.
        assert result == made
        assert seen[-1][0] == seen[-1][1]

    def test_false_cancels(self, sources, tmp_path, name):
        seen = []

        def stop(done, total):
            seen.append(done)
            return False

        with pytest.raises(zoro.Cancelled) as caught:
            PROGRESSING[name][0](sources["tall24"], tmp_path, stop)
        assert caught.value.status == zoro.Status.CANCELLED
        assert len(seen) == 1
        # Stopped on the first row, before any file was finished: none is left, not even
        # in part.
        assert [path for path in tmp_path.rglob("*") if path.is_file()] == []

    def test_exception_propagates(self, sources, tmp_path, name):
        class Boom(Exception):
            pass

        seen = []

        def boom(done, total):
            seen.append(done)
            raise Boom()

        with pytest.raises(Boom):
            PROGRESSING[name][0](sources["tall24"], tmp_path, boom)
        assert len(seen) == 1

    def test_must_be_callable(self, sources, tmp_path, name):
        with pytest.raises(TypeError):
            PROGRESSING[name][0](sources["tall24"], tmp_path, "yes")


class TestTile:
    @pytest.mark.parametrize("size, overlap, pad, expected", [
        # (top, left): (width, height)
        (3, 0, False, {(0, 0): (3, 3), (0, 3): (3, 3), (0, 6): (1, 3),
                       (3, 0): (3, 2), (3, 3): (3, 2), (3, 6): (1, 2)}),
        (3, 0, True, {(0, 0): (3, 3), (0, 3): (3, 3), (0, 6): (3, 3),
                      (3, 0): (3, 3), (3, 3): (3, 3), (3, 6): (3, 3)}),
        ((4, 5), 0, False, {(0, 0): (4, 5), (0, 4): (3, 5)}),
        (3, 1, False, {(0, 0): (3, 3), (0, 2): (3, 3), (0, 4): (3, 3),
                       (2, 0): (3, 3), (2, 2): (3, 3), (2, 4): (3, 3)}),
        (10, 0, False, {(0, 0): (7, 5)}),
        (10, 0, True, {(0, 0): (10, 10)}),
    ], ids=["3", "3_pad", "4x5", "3_overlap_1", "larger", "larger_pad"])
    def test_grid(self, rgb24, tmp_path, size, overlap, pad, expected):
        folder = tmp_path / "made" / "here"
        count = zoro.tile(rgb24, folder, size, overlap=overlap, pad=pad, name="{top}-{left}.bmp")
        assert count == len(expected)
        assert sorted(p.name for p in folder.iterdir()) == sorted(
            f"{top}-{left}.bmp" for top, left in expected)
        for (top, left), (width, height) in expected.items():
            numpy.testing.assert_array_equal(
                read_back(folder / f"{top}-{left}.bmp"),
                edge_model(picture(), (left, top, left + width, top + height)))

    def test_default_names(self, rgb24, tmp_path):
        assert zoro.tile(rgb24, tmp_path, (3, 3)) == 6
        assert sorted(p.name for p in tmp_path.iterdir()) == sorted(
            f"tile-{row}-{column}.bmp" for row in range(2) for column in range(3))

    @pytest.mark.parametrize("size, overlap", [(0, 0), ((3, 0), 0), ((3,), 0), (3, -1)],
                             ids=["zero", "zero_height", "one_number", "negative_overlap"])
    def test_refuses(self, rgb24, tmp_path, size, overlap):
        with pytest.raises(ValueError):
            zoro.tile(rgb24, tmp_path, size, overlap=overlap)
        assert list(tmp_path.iterdir()) == []


class TestCropMany:
    def test_each_request(self, rgb24, tmp_path):
        names = ["across_left", "inside", "around", "last_pixel"]
        statuses = zoro.crop_many(rgb24, ((tmp_path / f"{n}.bmp", BOXES[n]) for n in names))
        assert statuses == [zoro.Status.OK] * len(names)
        for name in names:
            numpy.testing.assert_array_equal(read_back(tmp_path / f"{name}.bmp"),
                                             edge_model(picture(), BOXES[name]))

    def test_bad_destination_fails_only_its_request(self, rgb24, tmp_path):
        requests = [(tmp_path / "a.bmp", INSIDE), (tmp_path / "none" / "b.bmp", INSIDE),
                    (tmp_path / "c.bmp", (0, 0, 2, 2))]
        with pytest.raises(zoro.Error) as caught:
            zoro.crop_many(rgb24, requests)
        assert caught.value.status == zoro.Status.CANNOT_WRITE
        assert caught.value.statuses == [zoro.Status.OK, zoro.Status.CANNOT_WRITE,
                                         zoro.Status.OK]
        assert all(isinstance(status, zoro.Status) for status in caught.value.statuses)
        numpy.testing.assert_array_equal(read_back(tmp_path / "c.bmp"),
                                         pillow_crop(rgb24, (0, 0, 2, 2)))

    def test_no_requests_are_no_statuses(self, rgb24, tmp_path):
        assert zoro.crop_many(rgb24, []) == []
        with zoro.open(rgb24) as source:
            assert source.crop_many(iter(())) == []
        with pytest.raises(FileNotFoundError):
            zoro.crop_many(tmp_path / "absent.bmp", [])

    @pytest.mark.parametrize("requests", [
        [("a.bmp", INSIDE), ("b.bmp", (2, 2, 2, 4))],
        [("a.bmp", INSIDE), ("b.bmp",)],
        [("a.bmp", (1, 2, 3))],
    ], ids=["empty_box", "no_box", "short_box"])
    def test_refuses_before_writing(self, rgb24, tmp_path, requests):
        with pytest.raises(ValueError):
            zoro.crop_many(rgb24, [(tmp_path / request[0], *request[1:]) for request in requests])
        assert list(tmp_path.iterdir()) == []


class TestPaths:
    KINDS = {
        "str": str,
        "bytes": os.fsencode,
        "pathlib": pathlib.Path,
    }

    @pytest.mark.parametrize("kind", KINDS.values(), ids=KINDS.keys())
    def test_every_call_takes_the_kind(self, rgb24, tmp_path, kind):
        self.run_all(kind(rgb24), kind(tmp_path / "crop.bmp"), kind(tmp_path / "tiles"),
                     kind(tmp_path / "many.bmp"))

    @pytest.mark.skipif(os.name == "nt", reason="Windows names are UTF-16, never bytes")
    @pytest.mark.parametrize("kind", [bytes, os.fsdecode], ids=["bytes", "str"])
    def test_names_that_are_not_utf8(self, rgb24, tmp_path, kind):
        folder = os.fsencode(tmp_path)
        src = os.path.join(folder, b"caf\xe9.bmp")
        with open(src, "wb") as file:
            file.write(rgb24.read_bytes())
        names = [os.path.join(folder, name) for name in (b"d\xe9st.bmp", b"tuil\xe9s",
                                                          b"m\xe9ny.bmp")]
        self.run_all(kind(src), *(kind(name) for name in names))
        for name in names:
            assert os.path.exists(name)
        with pytest.raises(FileNotFoundError) as caught:
            zoro.read_region(kind(os.path.join(folder, b"abs\xe9nt.bmp")), INSIDE)
        assert caught.value.filename == kind(os.path.join(folder, b"abs\xe9nt.bmp"))

    @staticmethod
    def run_all(src, dst, folder, many):
        expected = picture()[1:4, 1:5]
        numpy.testing.assert_array_equal(zoro.read_region(src, INSIDE), expected)
        assert zoro.info(src).width == WIDTH
        zoro.crop(src, dst, INSIDE)
        numpy.testing.assert_array_equal(read_back(os.fsdecode(dst)), expected)
        assert zoro.tile(src, folder, 4) == 4
        assert zoro.crop_many(src, [(many, INSIDE)]) == [zoro.Status.OK]

    def test_embedded_null_is_refused(self, tmp_path):
        with pytest.raises(ValueError):
            zoro.info(str(tmp_path / "a\0b.bmp"))


class TestOpen:
    def test_methods_are_the_functions_counterparts(self, sources, tmp_path):
        src = sources["rgb24"]
        with zoro.open(src) as source:
            assert source.info() == zoro.info(src)
            for box in BOXES.values():
                assert numpy.array_equal(source.read_region(box, "RGBA"),
                                         zoro.read_region(src, box, "RGBA"))
            source.crop(tmp_path / "a.bmp", INSIDE)
            assert source.tile(tmp_path / "tiles", 3, overlap=1) == zoro.tile(
                src, tmp_path / "path-tiles", 3, overlap=1)
            assert source.crop_many([(tmp_path / "b.bmp", INSIDE)]) == [zoro.Status.OK]
        zoro.crop(src, tmp_path / "c.bmp", INSIDE)
        for name in ("a.bmp", "b.bmp"):
            assert (tmp_path / name).read_bytes() == (tmp_path / "c.bmp").read_bytes()
        assert sorted(os.listdir(tmp_path / "tiles")) == sorted(os.listdir(tmp_path / "path-tiles"))

    def test_a_closed_source_refuses_calls_and_closes_again_quietly(self, rgb24):
        source = zoro.open(rgb24)
        source.close()
        source.close()
        with pytest.raises(ValueError, match="closed"):
            source.read_region(INSIDE)

    def test_refusals_come_at_the_open(self, tmp_path):
        with pytest.raises(FileNotFoundError):
            zoro.open(tmp_path / "missing.bmp")
        (tmp_path / "text.bmp").write_bytes(b"not a bitmap at all")
        with pytest.raises(zoro.Error) as caught:
            zoro.open(tmp_path / "text.bmp")
        assert caught.value.status == zoro.Status.NOT_BMP

    @pytest.mark.skipif(os.name == "nt", reason="a file open on Windows is replaced otherwise")
    def test_reads_the_file_it_opened_when_another_takes_its_name(self, sources, tmp_path):
        src = tmp_path / "source.bmp"
        src.write_bytes(pathlib.Path(sources["rgb24"]).read_bytes())
        before = zoro.read_region(src, BOXES["whole"])
        with zoro.open(src) as source:
            (tmp_path / "other.bmp").write_bytes(bmp_bytes(picture()[::-1]))
            os.replace(tmp_path / "other.bmp", src)
            assert numpy.array_equal(source.read_region(BOXES["whole"]), before)


def test_status_mirrors_the_header():
    header = pathlib.Path(__file__).resolve().parents[2] / "c_library" / "zoro.h"
    if not header.exists():
        pytest.skip("no source tree beside the tests")
    text = header.read_text()
    block = text[text.index("typedef enum zoro_status {"):text.index("} zoro_status;")]
    declared = {name: int(value) for name, value in re.findall(r"ZORO_(\w+) = (-?\d+)", block)}
    assert {status.name: int(status) for status in zoro.Status} == declared


def test_version_is_the_libraries():
    assert re.fullmatch(r"\d+\.\d+\.\d+", zoro.__version__)
    assert zoro.__version__ == zoro._library.zoro_version().decode()


@pytest.mark.parametrize("name", ["open", "info", "crop", "read_region", "thumbnail", "tile",
                                  "pyramid", "crop_many", "Source.info", "Source.crop",
                                  "Source.read_region", "Source.thumbnail", "Source.tile",
                                  "Source.pyramid", "Source.crop_many", "dask.read"])
def test_help_names_every_parameter_what_comes_back_and_what_is_raised(name):
    if name.startswith("dask."):
        pytest.importorskip("dask", reason="python3-dask is not installed")
        importlib.import_module("zoro.dask")
    function = zoro
    for part in name.split("."):
        function = getattr(function, part)
    parameters = [p for p in inspect.signature(function).parameters if p != "self"]
    assert re.findall(r":param (\w+):", function.__doc__) == parameters
    assert ":returns:" in function.__doc__ and ":raises " in function.__doc__


def test_import_leaves_numpy_alone():
    # Calls that make no array must not pay for NumPy's import.
    import subprocess
    import sys
    done = subprocess.run([sys.executable, "-c", "import sys, zoro; zoro.info; "
                           "print('numpy' in sys.modules)"], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.path.dirname(
                              os.path.dirname(zoro.__file__))}, check=True)
    assert done.stdout.strip() == "False"


class TestOutAndProgress:
    def test_out_is_filled_and_returned(self, rgb24):
        out = numpy.full((3, 4, 3), 7, dtype=numpy.uint8)
        assert zoro.read_region(rgb24, INSIDE, out=out) is out
        numpy.testing.assert_array_equal(out, pillow_crop(rgb24, INSIDE))
        small = numpy.empty((2, 2, 4), dtype=numpy.uint8)
        assert zoro.read_region(rgb24, INSIDE, "RGBA", reduce=2, out=small) is small
        numpy.testing.assert_array_equal(small, zoro.read_region(rgb24, INSIDE, "RGBA", reduce=2))
        thumb = zoro.thumbnail(rgb24, 4)
        into = numpy.empty_like(thumb)
        assert zoro.thumbnail(rgb24, 4, out=into) is into
        numpy.testing.assert_array_equal(into, thumb)

    @pytest.mark.parametrize("out, error", [
        (numpy.empty((3, 4, 4), dtype=numpy.uint8), ValueError),
        (numpy.empty((4, 3, 3), dtype=numpy.uint8), ValueError),
        (numpy.empty((3, 4, 3), dtype=numpy.uint16), ValueError),
        (numpy.empty((3, 8, 3), dtype=numpy.uint8)[:, ::2], ValueError),
        (numpy.empty((3, 4, 3), dtype=numpy.uint8, order="F"), ValueError),
        (bytearray(36), TypeError),
    ], ids=["channels", "transposed", "dtype", "strided", "fortran", "not_an_array"])
    def test_out_is_checked_before_reading(self, rgb24, out, error):
        with pytest.raises(error):
            zoro.read_region(rgb24, INSIDE, out=out)

    def test_a_read_only_out_is_refused(self, rgb24):
        out = numpy.empty((3, 4, 3), dtype=numpy.uint8)
        out.flags.writeable = False
        with pytest.raises(ValueError, match="writeable"):
            zoro.read_region(rgb24, INSIDE, out=out)

    @pytest.mark.parametrize("read", [
        lambda src, progress: zoro.read_region(src, (0, 0, 3, 100), progress=progress),
        lambda src, progress: zoro.thumbnail(src, 8, progress=progress),
    ], ids=["read_region", "thumbnail"])
    def test_progress_reaches_reads_and_cancels_them(self, sources, read):
        seen = []
        read(sources["tall24"], lambda done, total: seen.append((done, total)))
        assert seen and seen[-1][0] == seen[-1][1]
        with pytest.raises(zoro.Cancelled):
            read(sources["tall24"], lambda done, total: False)
