"""Every relative link and picture in the README and in docs/ leads somewhere: the file exists
and, for a link to a section, the page has a heading with that anchor (as GitHub makes them).
  python3 doc_links_test.py SOURCE_DIR"""
import glob
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
link = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")


def anchors(path):
    """GitHub's heading anchors: lower case, punctuation dropped, spaces to hyphens."""
    found = set()
    in_code = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                in_code = not in_code
            if in_code or not line.startswith("#"):
                continue
            title = line.lstrip("#").strip().lower()
            found.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return found


failures = []
checked = 0
for page in pages:
    with open(page, encoding="utf-8") as f:
        text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
    for target in link.findall(text):
        if re.match(r"^[a-z]+:", target):
            continue
        checked += 1
        path, _, anchor = target.partition("#")
        resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        where = os.path.relpath(page, root)
        if not os.path.exists(resolved):
            failures.append("%s: %s: no such file" % (where, target))
        elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
            failures.append("%s: %s: no heading with that anchor" % (where, target))

for failure in failures:
    print(failure)
print("%d links in %d pages, %d broken" % (checked, len(pages), len(failures)))
sys.exit(1 if failures or checked == 0 else 0)
