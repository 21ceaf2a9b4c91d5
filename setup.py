"""Builds the zoro wheel: the Python package of python/zoro with the C library beside it.

setuptools, as Debian 12 ships it, drives the build: a build step of its own configures the
project with CMake and builds the C library alone (Release, no tests), copies it into the
package under its SONAME with the pyramid page's viewer where the build fetched one, and
writes _location.py to name them. Nothing is compiled against Python, so the wheel fits any
Python 3 of the same kind of machine (py3-none-<platform>).
"""
import re
import shutil
import subprocess
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py
from wheel.bdist_wheel import bdist_wheel

ROOT = Path(__file__).resolve().parent


def version():
    """The C library's, which the package follows."""
    header = (ROOT / "c_library" / "zoro.h").read_text()
    return ".".join(re.search(rf"#define ZORO_VERSION_{part} (\d+)", header).group(1)
                    for part in ("MAJOR", "MINOR", "PATCH"))


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        build = Path(self.get_finalized_command("build").build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DZORO_BUILD_TESTS=OFF"], check=True)
        targets = ["zoro"]
        if "zoro_viewer" in subprocess.run(["cmake", "--build", str(build), "--target", "help"],
                                           capture_output=True, text=True).stdout:
            targets.append("zoro_viewer")
        subprocess.run(["cmake", "--build", str(build), "--target", *targets], check=True)
        package = Path(self.build_lib) / "zoro"
        library = next(path for path in sorted(build.glob("libzoro.so.*"))
                       if re.fullmatch(r"libzoro\.so\.\d+", path.name))
        shutil.copyfile(library.resolve(), package / library.name)
        viewer = build / "openseadragon"
        if (viewer / "openseadragon.min.js").is_file():
            shutil.copytree(viewer, package / "openseadragon", dirs_exist_ok=True)
        (package / "_location.py").write_text(
            f'LIBRARY = "{library.name}"\nVIEWER = "openseadragon"\n')


class WithLibrary(Distribution):
    def has_ext_modules(self):
        return True  # the library inside is the machine's: a platform wheel


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        return ("py3", "none", super().get_tag()[2])


setup(version=version(),
      package_dir={"": "python"},
      packages=["zoro"],
      package_data={"zoro": ["py.typed"]},
      distclass=WithLibrary,
      cmdclass={"build_py": BuildWithLibrary, "bdist_wheel": PlatformWheel})
