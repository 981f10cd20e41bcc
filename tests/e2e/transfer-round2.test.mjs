// The second round of Wi-Fi transfer in a real browser: chunked uploads that survive a cut
// connection and a reload, folders as ZIP, new folder and search, and two browsers at once with
// one of them stalled in the middle of an upload. Debian's Chromium through playwright-core,
// against `marlow --headless` on loopback with a small chunk size.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { bytes, launchChromium, startMarlow as startSession } from './marlow-session.mjs';

const CHUNK = 65536;
const PASSWORD = 'zip s3cret';

const marlowBin = process.env.MARLOW_BIN;
let home, root, base, marlow, marlowExit, browser, work;

function plist(password) {
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n' +
    `<plist version="1.0"><dict><key>password</key><string>${password}</string></dict></plist>\n`;
}

async function startMarlow() {
  const session = await startSession(home, { MARLOW_UPLOAD_CHUNK: String(CHUNK) });
  marlow = session.child;
  marlowExit = session.exit;
  return session.base;
}

async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, locale: 'en-US', acceptDownloads: true });
  return context.newPage();
}

before(async () => {
  assert.ok(marlowBin, 'MARLOW_BIN names the marlow binary');
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'marlow-e2e2-'));
  work = path.join(home, 'uploads');
  fs.mkdirSync(work);
  root = path.join(home, 'Library/Caches/MarlowData');
  fs.mkdirSync(path.join(root, 'album/locked'), { recursive: true });
  fs.mkdirSync(path.join(root, 'album/trip'), { recursive: true });
  fs.writeFileSync(path.join(root, 'album/locked/config.inf'), plist(PASSWORD));
  fs.writeFileSync(path.join(root, 'album/locked/secret.txt'), 'not in the archive');
  fs.writeFileSync(path.join(root, 'album/photo.jpg'), bytes(200000, 3));
  fs.writeFileSync(path.join(root, 'album/notes.txt'), 'notes '.repeat(1000));
  fs.writeFileSync(path.join(root, 'album/trip/Übersicht.txt'), 'utf-8 name');
  fs.writeFileSync(path.join(root, 'big.bin'), bytes(3000000, 9));
  base = await startMarlow();
  browser = await launchChromium();
});

after(async () => {
  if (browser)
    await browser.close().catch(() => {});
  if (marlow && marlow.exitCode === null && marlow.signalCode === null) {
    marlow.kill('SIGKILL');
    await marlowExit;
  }
  if (home)
    fs.rmSync(home, { recursive: true, force: true });
});

describe('Wi-Fi transfer, second round', () => {
  test('a 3-chunk upload cut by the test resumes after a reload with the exact bytes', async () => {
    const name = 'three chunks.bin';
    const content = bytes(CHUNK * 2 + 12345, 21);
    const file = path.join(work, name);
    fs.writeFileSync(file, content);
    const page = await newPage();
    const offsetsSent = [];
    let cut = false;
    // The second chunk's connection is cut; the page then gives up on it (its retries cut too).
    await page.route('**/*act=chunk*', (route) => {
      const offset = Number(new URL(route.request().url()).searchParams.get('offset'));
      if (offset > 0 && !cut) {
        return route.abort('connectionreset');
      }
      offsetsSent.push(offset);
      return route.continue();
    });
    await page.goto(base + 'mulUpload.html');
    await page.waitForFunction(() => window.marlowQueue && window.marlowQueue.chunk > 0);
    await page.evaluate(() => { window.marlowQueue.uploader.retryDelay = 50; });
    await page.setInputFiles('#files', file);
    await page.waitForFunction(() => document.querySelectorAll('#queue li.failed').length === 1);
    assert.deepEqual(offsetsSent, [0]);
    assert.ok(!fs.existsSync(path.join(root, name)), 'not under its name before it is whole');
    const listing = await (await page.context().request.get(base)).text();
    assert.ok(!listing.includes('three%20chunks.bin'), 'not listed while partial');

    // Reloaded, the same file chosen again: it goes on from the second chunk.
    cut = true;
    await page.reload();
    await page.waitForFunction(() => window.marlowQueue && window.marlowQueue.chunk > 0);
    await page.setInputFiles('#files', file);
    await page.waitForFunction(() => document.querySelectorAll('#queue li.done').length === 1);
    assert.deepEqual(offsetsSent, [0, CHUNK, CHUNK * 2], 'the first chunk is not sent twice');
    assert.deepEqual(fs.readFileSync(path.join(root, name)), content);
    assert.deepEqual(fs.readdirSync(root).filter((n) => n.startsWith('.marlow-upload')), []);
    await page.context().close();
  });

  test('a folder downloads as a ZIP that unzip accepts, without its locked subfolder', async () => {
    const page = await newPage();
    await page.goto(base);
    const link = page.locator('a.zip[href="album/?act=zip"]');
    assert.equal(await link.count(), 1);
    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    assert.equal(download.suggestedFilename(), 'album.zip');
    const zip = path.join(work, 'album.zip');
    await download.saveAs(zip);
    execFileSync('unzip', ['-t', zip]); // throws on a broken archive
    const listed = execFileSync('unzip', ['-Z1', zip], { encoding: 'utf8' }).split('\n').filter(Boolean).sort();
    assert.deepEqual(listed, ['notes.txt', 'photo.jpg', 'trip/', 'trip/Übersicht.txt']);
    const out = path.join(work, 'unzipped');
    execFileSync('unzip', ['-q', zip, '-d', out]);
    assert.deepEqual(fs.readFileSync(path.join(out, 'photo.jpg')), bytes(200000, 3));
    const verbose = execFileSync('unzip', ['-v', zip], { encoding: 'utf8' });
    assert.match(verbose.split('\n').find((l) => l.includes('photo.jpg')), /Stored/, 'a picture is stored as it is');
    assert.match(verbose.split('\n').find((l) => l.includes('notes.txt')), /Defl/, 'a text is compressed');
    await page.context().close();
  });

  test('a new folder is made from the page and a search lists names below the folder', async () => {
    const page = await newPage();
    await page.goto(base + 'album/');
    await page.fill('#newFolderName', 'made: here');
    await Promise.all([page.waitForNavigation(), page.click('#newFolder')]);
    assert.equal(new URL(page.url()).pathname, '/album/');
    assert.ok(fs.statSync(path.join(root, 'album/made_ here')).isDirectory(), 'the reserved ":" replaced');
    assert.equal(await page.locator('a[href="made_%20here/"]').count(), 1);
    // The same name again gets the window's free name.
    await page.fill('#newFolderName', 'made: here');
    await Promise.all([page.waitForNavigation(), page.click('#newFolder')]);
    assert.ok(fs.statSync(path.join(root, 'album/made_ here 1')).isDirectory());

    await page.fill('#searchText', 'übersicht');
    await Promise.all([page.waitForNavigation(), page.click('#search')]);
    assert.equal(await page.locator('a[href="trip/%C3%9Cbersicht.txt"]').count(), 1);
    await page.fill('#searchText', 'secret');
    await Promise.all([page.waitForNavigation(), page.click('#search')]);
    assert.equal(await page.locator('a[href*="secret"]').count(), 0, 'a locked folder is not searched');
    await page.context().close();
  });

  test('two browsers at once: one stalled in an upload, the other lists and downloads', async () => {
    // The first browser's upload stops after its head and a few bytes of its body.
    const url = new URL(base);
    const stalled = net.connect(Number(url.port || 80), url.hostname);
    await once(stalled, 'connect');
    const boundary = 'stall';
    stalled.write(`POST /album/recvfile.html HTTP/1.1\r\nHost: ${url.host}\r\n` +
      `Content-Type: multipart/form-data; boundary=${boundary}\r\nContent-Length: 10000000\r\n\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="f"; filename="slow.bin"\r\n\r\n` + 'x'.repeat(1000));
    await new Promise((resolve) => setTimeout(resolve, 300));
    const page = await newPage();
    const started = Date.now();
    const answer = await page.goto(base);
    assert.equal(answer.status(), 200);
    const big = await page.context().request.get(base + 'big.bin');
    assert.deepEqual(Buffer.from(await big.body()), bytes(3000000, 9));
    const elapsed = Date.now() - started;
    assert.ok(elapsed < 3000, `listing and download took ${elapsed} ms beside the stalled upload`);
    assert.ok(!stalled.destroyed, 'the stalled upload is still being received');
    stalled.destroy();
    await page.context().close();
  });

  test('small files from the multiple-file page go as raw bodies and keep their exact bytes', async () => {
    const names = ['raw one.bin', 'notes.txt', 'ünïcode+plus.dat'];
    const contents = [bytes(4096, 31), Buffer.from('a taken name\r\n--x--\r\n'), bytes(777, 33)];
    names.forEach((name, i) => fs.writeFileSync(path.join(work, name), contents[i]));
    const page = await newPage();
    const sent = [];
    page.on('request', (request) => {
      if (request.method() === 'POST')
        sent.push({ url: new URL(request.url()), type: request.headers()['content-type'] });
    });
    await page.goto(base + 'album/mulUpload.html');
    await page.waitForFunction(() => window.marlowQueue && window.marlowQueue.chunk > 0);
    await page.setInputFiles('#files', names.map((name) => path.join(work, name)));
    await page.waitForFunction(() => document.querySelectorAll('#queue li.done').length === 3);
    assert.equal(sent.length, 3);
    sent.forEach((request, i) => {
      assert.equal(request.url.pathname, '/album/recvfile.html');
      assert.equal(request.url.searchParams.get('act'), 'put');
      assert.equal(request.url.searchParams.get('name'), names[i]);
      assert.equal(request.type, 'application/octet-stream', 'the body is the file, not a form');
    });
    assert.deepEqual(fs.readFileSync(path.join(root, 'album/raw one.bin')), contents[0]);
    assert.equal(fs.readFileSync(path.join(root, 'album/notes.txt'), 'utf8'), 'notes '.repeat(1000), 'kept');
    assert.deepEqual(fs.readFileSync(path.join(root, 'album/notes 1.txt')), contents[1], 'a free name');
    assert.deepEqual(fs.readFileSync(path.join(root, 'album/ünïcode+plus.dat')), contents[2]);
    assert.deepEqual(fs.readdirSync(path.join(root, 'album')).filter((n) => n.startsWith('.marlow-upload')), []);

    // A locked folder takes nothing before it is unlocked: the password page instead.
    const locked = await fetch(base + 'album/locked/recvfile.html?act=put&name=sneak.txt', {
      method: 'POST', headers: { 'X-Marlow-Upload': '1', 'Content-Type': 'application/octet-stream' }, body: 'sneaked in',
    });
    assert.match(await locked.text(), /name="textfield"/);
    assert.ok(!fs.existsSync(path.join(root, 'album/locked/sneak.txt')));
    await page.context().close();
  });

  test('SIGTERM stops the server cleanly', async () => {
    marlow.kill('SIGTERM');
    const { code, signal } = await marlowExit;
    assert.equal(signal, null);
    assert.equal(code, 0);
  });
});
