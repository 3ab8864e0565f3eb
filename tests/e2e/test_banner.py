"""The "/info" banner, read from each program's own version record.

On Windows the record is the executable's VERSIONINFO resource, so these
cases check that the build linked a resource that reads back as intended.
"""

import shutil

import pytest

from conftest import Program
from fixtures import printed

BANNERS = {
    "packrift": printed("Packrift 1.0.5111.0 (marrowick-packrift_main.131229-2225)"),
    "glazemill": printed("Glazemill 1.0.5126.1 (marrowick-glazemill_main.140113-2250)"),
}


@pytest.fixture(params=sorted(BANNERS))
def program(request):
    return request.param, request.getfixturevalue(request.param)


def test_info_prints_the_banner_alone(program, workdir):
    name, binary = program
    result = binary.run(["/info"], cwd=workdir)
    assert (result.stdout, result.stderr, result.code) == (BANNERS[name], b"", 0)
    assert list(workdir.iterdir()) == []


def test_banner_follows_the_executable_not_its_file_name(program, workdir):
    # A renamed copy alone in another folder: the banner still comes from the
    # record inside the file, and the program needs nothing beside it.
    name, binary = program
    copy = workdir / ("renamed" + binary.path.suffix)
    shutil.copy2(binary.path, copy)
    result = Program(copy, binary.launcher).run(["/info"], cwd=workdir)
    assert (result.stdout, result.stderr, result.code) == (BANNERS[name], b"", 0)
