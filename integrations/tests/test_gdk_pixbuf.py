"""The gdk-pixbuf loader in the real library (through PyGObject) and in
gdk-pixbuf-thumbnailer, against `iffhost read`."""

import os
import subprocess

import numpy
import pytest

import conftest
import pictures

gi = pytest.importorskip("gi")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402


def pixels_of(pixbuf):
    """A pixbuf's pixels as H x W x 4 (alpha 255 where it has none)."""
    w, h, n = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_n_channels()
    stride = pixbuf.get_rowstride()
    data = pixbuf.read_pixel_bytes().get_data()
    rows = numpy.frombuffer(data + b"\0" * (stride * h - len(data)), dtype=numpy.uint8)
    samples = rows.reshape(h, stride)[:, :w * n].reshape(h, w, n)
    if n == 3:
        samples = numpy.dstack([samples, numpy.full((h, w), 255, dtype=numpy.uint8)])
    return samples


def test_the_loader_is_registered_with_the_names_of_this_system():
    formats = {f.get_name(): f for f in GdkPixbuf.Pixbuf.get_formats()}
    assert "iff" in formats, "libpixbufloader-aiff.so is not in the loaders cache"
    iff = formats["iff"]
    assert set(iff.get_mime_types()) == {"image/x-ilbm", "image/x-iff"}
    assert set(iff.get_extensions()) == {"iff", "ilbm", "lbm", "ham", "ham8"}
    # shared-mime-info's names: .iff files are image/x-ilbm, image/x-iff its alias.
    assert Gio.content_type_guess("picture.iff", None)[0] == "image/x-ilbm"
    assert Gio.content_type_is_a("image/x-iff", "image/x-ilbm")


@pytest.mark.parametrize("kind", sorted(pictures.KINDS))
def test_every_kind_opens_with_the_pixels_iffhost_reads(kind, picture_files, references_8bit):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(picture_files[kind])
    expected = references_8bit[kind]
    numpy.testing.assert_array_equal(pixels_of(pixbuf), expected)
    has_transparency = bool((expected[:, :, 3] != 255).any())
    assert pixbuf.get_has_alpha() == has_transparency


@pytest.mark.parametrize("kind", ["indexed", "pbm", "cat", "tiled_rgba16"])
def test_content_alone_is_recognised_in_small_increments(kind, picture_files, references_8bit):
    # No name, no type: the content type (shared-mime-info's signatures and
    # ours) decides, and the bytes arrive 7 at a time.
    loader = GdkPixbuf.PixbufLoader.new()
    with open(picture_files[kind], "rb") as f:
        data = f.read()
    for i in range(0, len(data), 7):
        loader.write(data[i:i + 7])
    loader.close()
    assert loader.get_format().get_name() == "iff"
    numpy.testing.assert_array_equal(pixels_of(loader.get_pixbuf()), references_8bit[kind])


def test_resolution_is_an_option_of_the_pixbuf(picture_files, iffhost):
    x_dpi, y_dpi = conftest.iffhost_resolution(iffhost, picture_files["indexed"])
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(picture_files["indexed"])
    assert pixbuf.get_option("x-dpi") == str(round(x_dpi))
    assert pixbuf.get_option("y-dpi") == str(round(y_dpi))


def test_size_only_request_reads_the_size(picture_files):
    info, width, height = GdkPixbuf.Pixbuf.get_file_info(picture_files["tiled_rgb16"])
    assert (info.get_name(), width, height) == ("iff", 100, 70)


@pytest.mark.parametrize("case", ["cut_in_body", "bad_header"])
def test_a_damaged_file_gives_an_error_in_words(case, damaged, iffhost, work):
    with pytest.raises(GLib.Error) as raised:
        GdkPixbuf.Pixbuf.new_from_file(damaged[case])
    assert raised.value.domain == "gdk-pixbuf-error-quark"
    assert raised.value.code == GdkPixbuf.PixbufError.CORRUPT_IMAGE
    words = conftest.iffhost_failure(iffhost, damaged[case], work)
    assert "Could not read the IFF picture: " + words in raised.value.message


def test_an_empty_stream_gives_an_error_in_words():
    loader = GdkPixbuf.PixbufLoader.new_with_type("iff")
    with pytest.raises(GLib.Error) as raised:
        loader.close()
    assert "empty" in raised.value.message


def test_thumbnailer_writes_a_thumbnail(picture_files, work):
    assert conftest.THUMBNAILER, "aiff.thumbnailer is not installed"
    with open(conftest.THUMBNAILER) as f:
        entry = f.read()
    assert "Exec=gdk-pixbuf-thumbnailer -s %s %u %o" in entry
    assert "MimeType=image/x-ilbm;image/x-iff;" in entry

    big = os.path.join(work, "thumb_source.iff")
    source = os.path.join(work, "thumb_source.ppm")
    pictures.write_pnm(source, pictures.source_rgb(300, 200))
    pictures.run("oiiotool", source, "-o", big)
    thumb = os.path.join(work, "thumb.png")
    subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "128", big, thumb], check=True, timeout=60)
    made = GdkPixbuf.Pixbuf.new_from_file(thumb)
    assert (made.get_width(), made.get_height()) == (128, 85)
    # Scaled, so compare the picture's broad strokes: the mean colour.
    expected = pictures.source_rgb(300, 200).reshape(-1, 3).mean(axis=0)
    got = pixels_of(made)[:, :, :3].reshape(-1, 3).mean(axis=0)
    assert numpy.abs(got - expected).max() < 3


def test_thumbnailer_fails_on_a_damaged_file(damaged, work):
    thumb = os.path.join(work, "damaged_thumb.png")
    done = subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "128", damaged["bad_header"], thumb],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode != 0
    assert not os.path.exists(thumb)


def test_installed_loader_finds_the_host_library_by_itself():
    # The loader's RPATH leads from gdk-pixbuf's folder to the library folder.
    assert conftest.LOADER
    ldd = subprocess.run(["ldd", conftest.LOADER], capture_output=True, text=True, check=True).stdout
    line = next(line for line in ldd.splitlines() if "libaiffhost" in line)
    resolved = os.path.realpath(line.split("=>")[1].split()[0])
    assert resolved.startswith(os.path.realpath(conftest.PREFIX) + os.sep), line
