#!/usr/bin/python3
"""Downloads: into the user's download folder, never over an existing file."""
import json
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


@suite.check("a name too long for the engine's temporary file is saved shortened, its extension kept")
def long_name_is_saved(t):
    bus, shell = t.bus, t.shell
    folder = shell.downloads()
    suggested = "\u4e2d" * 84 + ".txt"  # 256 bytes: the engine adds ".wkdownload" while it writes
    shell.run("""(() => { const a = document.createElement('a'); a.href = '/files/report.txt';
                 a.download = %s; document.body.append(a); a.click(); return 1; })()""" % json.dumps(suggested))
    told = wait_until(lambda: [a[3] for (a, _) in bus.notifies() if a[3].startswith("Download")], 20,
                      "the notice of the download's end")
    assert told[0].startswith("Downloaded "), told
    name = told[0][len("Downloaded "):]
    assert name.endswith(".txt") and suggested.startswith(name[:-4]) and len(name) < len(suggested), name
    assert os.listdir(folder) == [name] and has_content(os.path.join(folder, name), "report body\n"), os.listdir(folder)


@suite.check("a finished download is told, and a click on the notice shows the file in the file manager")
def finished_download_notice(t):
    bus, shell = t.bus, t.shell
    path = os.path.join(shell.downloads(), "report.txt")
    shell.run("document.getElementById('download').click(); 1")
    wait_until(lambda: has_content(path, "report body\n"), 20, "the download")
    nid = wait_until(lambda: [i for (a, i) in bus.notifies() if a[3] == "Downloaded report.txt"], 10,
                     lambda: "the notice of the download: %r" % bus.notifies())[0]
    args = [a for (a, i) in bus.notifies() if i == nid][0]
    assert args[0] == "Brindel" and args[1] == 0 and "default" in args[5], args
    bus.emit("ActionInvoked", "(us)", (nid, "default"))
    shown = wait_until(lambda: [c["args"] for c in bus.calls if c["method"] == "ShowItems"], 10,
                       "the file manager to be asked")
    assert shown[0][0] == ["file://" + path], shown
    # The page's own click callback is not called for the shell's notice.
    assert shell.run("window.__e2eClicks.length") == 0


@suite.check("without a file manager, a click on the notice opens the download folder")
def notice_click_without_file_manager(t):
    bus, shell = t.bus, t.shell
    bus.file_manager_answers = False
    folder = shell.downloads()
    shell.run("document.getElementById('download').click(); 1")
    nid = wait_until(lambda: [i for (a, i) in bus.notifies() if a[3] == "Downloaded report.txt"], 20,
                     lambda: "the notice of the download: %r" % bus.notifies())[0]
    bus.emit("ActionInvoked", "(us)", (nid, "default"))
    wait_until(lambda: shell.opener_lines(), 10, "the folder to be opened")
    shell.settle_opener()
    assert shell.opener_lines() == [["1", "file://" + folder]], shell.opener_lines()
    assert [c for c in bus.calls if c["method"] == "ShowItems"], "the file manager is asked first"


@suite.check("a download that cannot be saved is told as a failure")
def failed_download_notice(t):
    bus, shell = t.bus, t.shell
    # A file where the download folder should be: nothing can be saved there, even as root.
    with open(shell.downloads(), "w") as f:
        f.write("not a folder\n")
    shell.run("document.getElementById('download').click(); 1")
    wait_until(lambda: [a for (a, _) in bus.notifies() if a[3] == "Download failed: report.txt"], 20,
               lambda: "the notice of the failure: %r" % bus.notifies())
    assert not [a for (a, _) in bus.notifies() if a[3].startswith("Downloaded")], bus.notifies()


if __name__ == "__main__":
    suite.main()
