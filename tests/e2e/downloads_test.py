#!/usr/bin/python3
"""Downloads: into the user's download folder, never over an existing file."""
import os

from brindel_e2e import Suite, wait_until


def has_content(path, text):
    try:
        with open(path) as f:
            return f.read() == text
    except FileNotFoundError:
        return False


suite = Suite("downloads")


@suite.check("downloads land in the download folder and never overwrite")
def downloads_never_overwrite(t):
    shell = t.shell
    folder = shell.downloads()
    # One at a time: each name is chosen against the files already there.
    for name in ["report.txt", "report (1).txt", "report (2).txt"]:
        shell.run("document.getElementById('download').click(); 1")
        wait_until(lambda: has_content(os.path.join(folder, name), "report body\n"), 20, "the download " + name)
    assert sorted(os.listdir(folder)) == ["report (1).txt", "report (2).txt", "report.txt"], os.listdir(folder)


@suite.check("a private attachment marked for download is saved in place under its own name, not opened")
def attachment_download(t):
    shell = t.shell
    folder = shell.downloads()
    shell.run("document.getElementById('attachment-download').click(); 1")
    wait_until(lambda: has_content(os.path.join(folder, "minutes.txt"), "minutes\n"), 20, "the attachment download")
    assert os.listdir(folder) == ["minutes.txt"], os.listdir(folder)
    marker = "https://marker.example/after-download"
    shell.open_marker(marker)
    assert shell.opener_lines() == [["1", marker]], shell.opener_lines()


if __name__ == "__main__":
    suite.main()
