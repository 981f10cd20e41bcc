// A page on another port of the same host is the same site to a browser, but not this server's
// own page: its delete through an <img>, upload through a form, new folder through fetch and
// password form through a post are refused and change nothing, while the server's own pages
// keep working, on port 80 and on a spare port alike. Debian's Chromium through playwright-core,
// against `marlow --headless` on loopback.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, startMarlow as startSession } from './marlow-session.mjs';

const PASSWORD = 'same s1te';

const marlowBin = process.env.MARLOW_BIN;
let browser;

function plist(password) {
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n' +
    `<plist version="1.0"><dict><key>password</key><string>${password}</string></dict></plist>\n`;
}

// A marlow of its own home; `holdPort80` keeps port 80 taken so that it listens on a spare port.
async function startMarlow(holdPort80) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'marlow-e2e-site-'));
  const root = path.join(home, 'Library/Caches/MarlowData');
  fs.mkdirSync(path.join(root, 'docs'), { recursive: true });
  fs.mkdirSync(path.join(root, 'safe'), { recursive: true });
  fs.writeFileSync(path.join(root, 'docs/victim.txt'), 'still here');
  fs.writeFileSync(path.join(root, 'safe/config.inf'), plist(PASSWORD));
  fs.writeFileSync(path.join(root, 'safe/secret.txt'), 'secret');
  let holder = null;
  if (holdPort80) {
    holder = net.createServer();
    await new Promise((resolve) => {
      holder.once('error', () => { holder = null; resolve(); }); // taken already: fine as well
      holder.listen(80, '127.0.0.1', resolve);
    });
  }
  const session = await startSession(home);
  const stop = async () => {
    await session.stop();
    if (holder)
      await new Promise((resolve) => holder.close(resolve));
    fs.rmSync(home, { recursive: true, force: true });
  };
  return { base: session.base, root, stop };
}

// The other site: one page on a free port of 127.0.0.1 that aims at the server at `base`.
async function startOtherSite(base) {
  const page = `<!doctype html><html><body>
<img id="img" src="${base}docs/victim.txt?act=delete">
<form id="upload" method="post" action="${base}docs/recvfile.html" enctype="multipart/form-data">
  <input type="file" name="file1" id="file1"></form>
<form id="password" method="post" action="${base}safe/index.html" enctype="multipart/form-data">
  <input type="text" name="textfield" value="${PASSWORD}"></form>
<script>
window.imgDone = new Promise((resolve) => {
  const img = document.getElementById('img');
  img.onload = img.onerror = () => resolve(true);
});
window.fetchDone = fetch('${base}docs/?act=mkdir&name=planted%20folder', { mode: 'no-cors', credentials: 'include' })
  .then(() => 'answered', () => 'failed');
</script></body></html>`;
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(page);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, stop: () => new Promise((resolve) => server.close(resolve)) };
}

async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, locale: 'en-US' });
  return context.newPage();
}

async function otherSiteChangesNothing(marlow) {
  const other = await startOtherSite(marlow.base);
  const page = await newPage();
  try {
    await page.goto(other.url);
    await page.evaluate(() => window.imgDone);
    await page.evaluate(() => window.fetchDone);
    // The upload, with a file the page made itself.
    await page.evaluate(() => {
      const files = new DataTransfer();
      files.items.add(new File(['planted by another site'], 'planted.txt'));
      document.getElementById('file1').files = files.files;
    });
    const [upload] = await Promise.all([page.waitForNavigation(), page.evaluate(() => document.getElementById('upload').submit())]);
    assert.equal(upload.status(), 403, 'the upload is refused');
    await page.goto(other.url);
    const [unlock] = await Promise.all([page.waitForNavigation(), page.evaluate(() => document.getElementById('password').submit())]);
    assert.equal(unlock.status(), 403, 'the password form is refused');
    assert.equal(unlock.headers()['set-cookie'], undefined, 'no unlock handed out');

    assert.equal(fs.readFileSync(path.join(marlow.root, 'docs/victim.txt'), 'utf8'), 'still here');
    assert.deepEqual(fs.readdirSync(path.join(marlow.root, 'docs')).sort(), ['victim.txt']);
    const secret = await (await page.context().request.get(marlow.base + 'safe/secret.txt')).text();
    assert.ok(secret.includes('name="textfield"'), 'the locked folder still asks for its password');
  } finally {
    await page.context().close();
    await other.stop();
  }
}

// The server's own pages: a quick upload, a new folder and a delete from the folder page.
async function ownPagesWork(marlow) {
  const page = await newPage();
  const file = path.join(path.dirname(marlow.root), 'own upload.txt');
  fs.writeFileSync(file, 'uploaded by our own page');
  try {
    await page.goto(marlow.base + 'docs/');
    await page.setInputFiles('#file1', file);
    const [uploaded] = await Promise.all([page.waitForNavigation(), page.click('#quickUpload')]);
    assert.equal(uploaded.status(), 200);
    assert.equal(fs.readFileSync(path.join(marlow.root, 'docs/own upload.txt'), 'utf8'), 'uploaded by our own page');
    const made = await page.evaluate(async () => (await fetch('?act=mkdir&name=made%20here')).status);
    assert.equal(made, 200, 'the redirect after the new folder lands on the folder page');
    assert.ok(fs.statSync(path.join(marlow.root, 'docs/made here')).isDirectory());
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(marlow.base + 'docs/');
    const button = page.locator('button[onclick*="own%20upload.txt?act=delete"]');
    await Promise.all([page.waitForNavigation(), button.click()]);
    assert.ok(!fs.existsSync(path.join(marlow.root, 'docs/own upload.txt')), 'the page deletes its own file');
  } finally {
    await page.context().close();
  }
}

before(async () => {
  assert.ok(marlowBin, 'MARLOW_BIN names the marlow binary');
  browser = await launchChromium();
});

after(async () => {
  if (browser)
    await browser.close().catch(() => {});
});

describe('writes from a page of another port of the same host', () => {
  for (const holdPort80 of [false, true]) {
    test(`are refused and change nothing; our own pages still write (${holdPort80 ? 'spare port' : 'port 80 when free'})`, async () => {
      const marlow = await startMarlow(holdPort80);
      try {
        if (holdPort80)
          assert.notEqual(new URL(marlow.base).port, '', 'a spare port');
        await otherSiteChangesNothing(marlow);
        await ownPagesWork(marlow);
      } finally {
        await marlow.stop();
      }
    });
  }
});
