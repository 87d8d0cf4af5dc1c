"""Builds and installs the Python module fendrel with Debian's setuptools and pybind11,
nothing fetched: /usr/bin/python3 -m pip install --no-build-isolation ."""

import os
import pathlib
import re
import subprocess
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

ROOT = pathlib.Path(__file__).parent
VERSION = re.search(r"project\(fendrel VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)

# The module is one extension of many sources, which setuptools compiles one after another
# (its build_ext --parallel only builds whole extensions side by side): compile them a job a
# processor, or NPY_NUM_BUILD_JOBS jobs.
ParallelCompile("NPY_NUM_BUILD_JOBS").install()


def module_sources():
    """The engine, the layer the doors share (doors/) and the module."""
    engine = sorted(ROOT.glob("src/**/*.cpp"))
    doors = sorted(ROOT.glob("doors/*.cpp"))
    module = sorted(ROOT.glob("python/src/*.cpp"))
    return [str(path.relative_to(ROOT)) for path in engine + doors + module]


class BuildWithStub(build_ext):
    """Builds the module, then writes the type stub of the class from its dispatch table."""

    def run(self):
        super().run()
        stub = pathlib.Path(self.build_lib) / "fendrel" / "automation.pyi"
        write = "import sys, fendrel._docs; fendrel._docs.write_stub(sys.argv[1])"
        subprocess.run([sys.executable, "-c", write, str(stub)], env={**os.environ, "PYTHONPATH": self.build_lib},
                       check=True)


setup(
    name="fendrel",
    version=VERSION,
    description="Cash flows of bond holdings and their key figures",
    packages=["fendrel"],
    package_dir={"": "python"},
    package_data={"fendrel": ["py.typed"]},
    install_requires=["numpy", "pandas"],
    extras_require={"dask": ["dask", "distributed"], "plot": ["matplotlib"]},
    ext_modules=[
        Pybind11Extension("fendrel._core", module_sources(), cxx_std=20,
                          include_dirs=["include", "src", "doors", "python/src"],
                          define_macros=[("FENDREL_VERSION", f'"{VERSION}"')],
                          # each operation rounded once, as written, as in the CMake builds
                          # (cmake/floating-point.cmake)
                          extra_compile_args=["-ffp-contract=off"]),
    ],
    cmdclass={"build_ext": BuildWithStub},
    options={"build": {"build_base": "build/setuptools"}},  # beside the CMake build, not in it
)
