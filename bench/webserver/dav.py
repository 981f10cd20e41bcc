#!/usr/bin/env python3
"""The Wi-Fi transfer's WebDAV against the page's own transfers and nginx, in one run:
  a 1 GiB PUT against the page's upload (the multipart form, and the script's raw body);
  a 1 GiB GET through the WebDAV path (a ranged GET) against the page's download;
  a PROPFIND Depth 1 of a folder of 10,000 entries against nginx autoindex of the same folder.
Each figure is the best of ROUNDS turns taken in alternation; the ratios are WebDAV's time over
the peer's (goals: at most 1.0 for the transfers, at most 2.0 for the listing).
Usage: dav.py MARLOW_PORT NGINX_PORT FILES_DIR BIG_FILE [LIST_FOLDER]"""
import os
import subprocess
import sys
import time

ROUNDS = int(os.environ.get("DAV_ROUNDS", "3"))
LIST_FETCHES = 20
# What rclone asks of every entry.
RCLONE_PROPS = (b'<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:displayname/><d:getlastmodified/>'
                b'<d:getcontentlength/><d:resourcetype/><d:getcontenttype/><d:getetag/></d:prop></d:propfind>')


def timed(args):
    start = time.perf_counter()
    subprocess.run(['curl', '-s', '-o', '/dev/null', '--fail', *args], check=True)
    return time.perf_counter() - start


def best(fn):
    return min(fn() for _ in range(ROUNDS))


def main():
    marlow, nginx, files, big = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    listed = sys.argv[5] if len(sys.argv) > 5 else 'list10000'
    size = os.path.getsize(big)
    base = f'http://127.0.0.1:{marlow}'
    up = os.path.join(files, 'davbench')
    os.makedirs(up, exist_ok=True)

    def clear():
        for name in os.listdir(up):
            os.remove(os.path.join(up, name))
        os.sync()  # the last upload's write-back does not fall on the next one's time

    def dav_put():
        clear()
        return timed(['-H', 'Expect:', '-T', big, f'{base}/davbench/upload.bin'])

    def form_post():
        clear()
        return timed(['-H', 'Expect:', '-F', f'file=@{big};filename=upload.bin', f'{base}/davbench/'])

    def raw_post():
        clear()
        return timed(['-H', 'Expect:', '-H', 'X-Marlow-Upload: 1', '-H', 'Content-Type: application/octet-stream',
                      '-X', 'POST', '-T', big, f'{base}/davbench/?act=put&name=upload.bin'])

    puts, forms, raws = [], [], []
    for _ in range(ROUNDS):
        puts.append(dav_put())
        forms.append(form_post())
        raws.append(raw_post())
    clear()
    dav_put()
    stored = os.path.join(up, 'upload.bin')
    same = subprocess.run(['cmp', '-s', big, stored]).returncode == 0
    clear()
    mib = size / 1048576
    p, f, r = min(puts), min(forms), min(raws)
    print(f'WebDAV PUT {mib:.0f} MiB: {p:.3f} s ({mib / p:.0f} MiB/s), page form POST {f:.3f} s, page raw body {r:.3f} s; '
          f'ratio PUT/form {p / f:.2f}, PUT/raw {p / r:.2f} (goal <= 1.0){"" if same else "; warning: the stored file differs"}')

    name = os.path.basename(big)
    dav_get = lambda: timed(['-H', 'Range: bytes=0-', f'{base}/{name}'])  # the WebDAV path (206)
    page_get = lambda: timed([f'{base}/{name}'])
    page_get()  # page cache
    gets, pages = [], []
    for _ in range(ROUNDS):
        gets.append(dav_get())
        pages.append(page_get())
    g, d = min(gets), min(pages)
    print(f'WebDAV GET {mib:.0f} MiB: {g:.3f} s ({mib / g:.0f} MiB/s), page download {d:.3f} s ({mib / d:.0f} MiB/s); '
          f'ratio {g / d:.2f} (goal <= 1.0)')

    def listing(args, url):
        start = time.perf_counter()
        for _ in range(LIST_FETCHES):
            subprocess.run(['curl', '-s', '-o', '/dev/null', '--fail', *args, url], check=True)
        return (time.perf_counter() - start) / LIST_FETCHES

    allprop = lambda: listing(['-X', 'PROPFIND', '-H', 'Depth: 1'], f'{base}/{listed}/')
    named = lambda: listing(['-X', 'PROPFIND', '-H', 'Depth: 1', '-H', 'Content-Type: application/xml',
                             '--data-binary', RCLONE_PROPS], f'{base}/{listed}/')
    autoindex = lambda: listing([], f'http://127.0.0.1:{nginx}/{listed}/')
    a, n, x = best(allprop), best(named), best(autoindex)
    entries = len(os.listdir(os.path.join(files, listed)))
    body = subprocess.run(['curl', '-s', '-X', 'PROPFIND', '-H', 'Depth: 1', f'{base}/{listed}/'],
                          capture_output=True, check=True).stdout
    print(f'PROPFIND Depth 1 of {entries:,} entries: allprop {a * 1000:.1f} ms ({len(body):,} bytes), '
          f"rclone's properties {n * 1000:.1f} ms; nginx autoindex {x * 1000:.1f} ms; "
          f'ratio allprop/autoindex {a / x:.2f}, rclone/autoindex {n / x:.2f} (goal <= 2.0)')


if __name__ == '__main__':
    main()
