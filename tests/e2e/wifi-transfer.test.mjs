// Wi-Fi transfer in a real browser: Debian's Chromium, driven through playwright-core, against
// `marlow --headless` on loopback. MARLOW_BIN names the built marlow; MARLOW_RESOURCES its
// resources. With MARLOW_SCREENSHOTS set to a folder, the pages are also photographed there at
// phone and desktop sizes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import crypto from 'node:crypto';
import { bytes, launchChromium, startMarlow as startSession } from './marlow-session.mjs';

const PASSWORD = 'kept s3cret';
const HTML_NAME = '<img src=x onerror=alert(1)>.txt';
const PHONE = { width: 390, height: 844 };
const DESKTOP = { width: 1280, height: 860 };

const marlowBin = process.env.MARLOW_BIN;
const shotsDir = process.env.MARLOW_SCREENSHOTS || '';

let home;      // MARLOW_HOME of the run
let root;      // the server's storage root (the Wi-Fi disk)
let base;      // "http://127.0.0.1:PORT/"
let marlow;    // the child process
let marlowExit; // resolves with { code, signal }
let browser;
let work;      // files the browser uploads from

function encodePath(name) {
  return encodeURIComponent(name).replace(/[!'()*]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase());
}

function plist(password) {
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n' +
    `<plist version="1.0"><dict><key>password</key><string>${password}</string></dict></plist>\n`;
}

async function startMarlow() {
  const session = await startSession(home);
  marlow = session.child;
  marlowExit = session.exit;
  return session.base;
}

async function shoot(page, name) {
  if (!shotsDir)
    return;
  fs.mkdirSync(shotsDir, { recursive: true });
  for (const [label, size] of [['phone', PHONE], ['desktop', DESKTOP]]) {
    await page.setViewportSize(size);
    await page.screenshot({ path: path.join(shotsDir, `${name}-${label}.png`), fullPage: true });
  }
  await page.setViewportSize(DESKTOP);
}

async function newPage() {
  const context = await browser.newContext({ viewport: DESKTOP, locale: 'en-US', acceptDownloads: true });
  const page = await context.newPage();
  // A script run by a file name would show up as a dialog the test did not expect.
  page.unexpectedDialogs = [];
  page.on('dialog', (dialog) => {
    if (!page.expectConfirm) {
      page.unexpectedDialogs.push(dialog.message());
      return dialog.dismiss();
    }
    const accept = page.expectConfirm.accept;
    page.expectConfirm.messages.push(dialog.message());
    return accept ? dialog.accept() : dialog.dismiss();
  });
  return page;
}

before(async () => {
  assert.ok(marlowBin, 'MARLOW_BIN names the marlow binary');
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'marlow-e2e-'));
  work = path.join(home, 'uploads');
  fs.mkdirSync(work);
  root = path.join(home, 'Library/Caches/MarlowData');
  // What the disk holds before the server starts: a locked folder (its password comes in by the
  // legacy folder settings file) and a file whose name is markup.
  fs.mkdirSync(path.join(root, 'locked'), { recursive: true });
  fs.writeFileSync(path.join(root, 'locked', 'config.inf'), plist(PASSWORD));
  fs.writeFileSync(path.join(root, 'locked', 'inside.bin'), bytes(5000, 7));
  fs.writeFileSync(path.join(root, HTML_NAME), 'only text\n');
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

describe('Wi-Fi transfer in a browser', () => {
  test('the root lists its entries, the upload form and the way up', async () => {
    const page = await newPage();
    const answer = await page.goto(base);
    assert.equal(answer.status(), 200);
    assert.equal(await page.title(), 'Marlow');
    assert.equal(await page.locator('#quickUpload').getAttribute('value'), 'Upload');
    assert.equal(await page.locator('a[href="../"]').count(), 1);
    assert.equal(await page.locator('a[href="locked/"]').count(), 1);
    assert.ok((await page.locator('td.rowTitle').allTextContents()).map((t) => t.trim()).includes('Folder'));
    await shoot(page, 'listing');

    // Upload without a file: the page asks for one and stays.
    page.expectConfirm = { accept: true, messages: [] };
    await page.click('#quickUpload');
    assert.deepEqual(page.expectConfirm.messages, ['Please select the file to upload']);
    assert.equal(page.url(), base);
    await page.context().close();
  });

  test('a quick upload is listed, downloads byte for byte and is deleted by its button', async () => {
    const name = 'quick upload.bin';
    const content = bytes(300000, 11);
    fs.writeFileSync(path.join(work, name), content);
    const page = await newPage();
    await page.goto(base);
    await page.setInputFiles('#file1', path.join(work, name));
    await Promise.all([page.waitForNavigation(), page.click('#quickUpload')]);
    const link = page.locator(`a[href="${encodePath(name)}"]`);
    assert.equal(await link.count(), 1, 'the page after the upload lists the file');
    assert.deepEqual(fs.readFileSync(path.join(root, name)), content);

    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    assert.deepEqual(fs.readFileSync(await download.path()), content);

    const button = page.locator(`button[onclick*="${encodePath(name)}?act=delete"]`);
    page.expectConfirm = { accept: false, messages: [] };
    await button.click();
    assert.deepEqual(page.expectConfirm.messages, ['Do you want to delete the selected items?']);
    assert.ok(fs.existsSync(path.join(root, name)), 'a declined confirmation keeps the file');

    page.expectConfirm = { accept: true, messages: [] };
    await Promise.all([page.waitForNavigation(), button.click()]);
    assert.equal(page.url(), base);
    assert.equal(await page.locator(`a[href="${encodePath(name)}"]`).count(), 0);
    assert.ok(!fs.existsSync(path.join(root, name)));
    await page.context().close();
  });

  test('the multiple-file page uploads three files at once, each with its bar', async () => {
    const names = ['first.bin', 'second file.bin', 'third.dat'];
    const contents = names.map((_, i) => bytes(150000 * (i + 1), 100 + i));
    names.forEach((name, i) => fs.writeFileSync(path.join(work, name), contents[i]));
    const page = await newPage();
    await page.goto(base);
    await Promise.all([page.waitForNavigation(), page.click('#multipleUpload')]);
    assert.equal(new URL(page.url()).pathname, '/mulUpload.html');
    await shoot(page, 'multiple-upload-empty');
    await page.setInputFiles('#files', names.map((name) => path.join(work, name)));
    await page.waitForFunction(() => document.querySelectorAll('#queue li.done').length === 3);
    assert.equal(await page.locator('#queue li .progress').count(), 3);
    const widths = await page.locator('#queue li .fill').evaluateAll((fills) => fills.map((f) => f.style.width));
    assert.deepEqual(widths, ['100%', '100%', '100%']);
    await shoot(page, 'multiple-upload-done');
    names.forEach((name, i) => assert.deepEqual(fs.readFileSync(path.join(root, name)), contents[i], name));

    // A file dropped on the drop zone joins the queue the same way.
    const dropped = await page.evaluateHandle(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['dropped on the page'], 'dropped.bin'));
      return transfer;
    });
    await page.dispatchEvent('#drop', 'drop', { dataTransfer: dropped });
    await page.waitForFunction(() => document.querySelectorAll('#queue li.done').length === 4);
    assert.equal(fs.readFileSync(path.join(root, 'dropped.bin'), 'utf8'), 'dropped on the page');

    await Promise.all([page.waitForNavigation(), page.click('#backToFolder')]);
    for (const name of names)
      assert.equal(await page.locator(`a[href="${encodePath(name)}"]`).count(), 1, name);
    await page.context().close();
  });

  test('a locked folder asks for its password and guards what lies below it', async () => {
    const page = await newPage();
    await page.goto(base);
    await Promise.all([page.waitForNavigation(), page.click('a[href="locked/"]')]);
    assert.equal(await page.locator('#textfield').count(), 1, 'the password page');
    assert.equal(await page.locator('#passwordError').isVisible(), false);
    await shoot(page, 'password');

    await page.fill('#textfield', 'wrong guess');
    await Promise.all([page.waitForNavigation(), page.click('#ok')]);
    assert.equal((await page.locator('#passwordError').textContent()).trim(), 'Password error!');
    await shoot(page, 'password-error');

    await page.fill('#textfield', PASSWORD);
    await Promise.all([page.waitForNavigation(), page.click('#ok')]);
    assert.equal(await page.locator('a[href="inside.bin"]').count(), 1, 'the listing of the folder');
    const unlocked = await page.context().request.get(base + 'locked/inside.bin');
    assert.deepEqual(Buffer.from(await unlocked.body()), bytes(5000, 7));
    // The cookie is the browser's, out of reach of the page's scripts.
    assert.equal(await page.evaluate(() => document.cookie), '');

    const stranger = await newPage();
    const direct = await stranger.goto(base + 'locked/inside.bin');
    assert.match(await direct.text(), /name="textfield"/, 'no cookie, no file');
    await stranger.context().close();
    await page.context().close();
  });

  test('a file named as markup is shown as text and its links work', async () => {
    const page = await newPage();
    await page.goto(base);
    assert.equal(await page.locator('img[src="x"]').count(), 0);
    const link = page.locator(`a[href="${encodePath(HTML_NAME)}"]`);
    assert.equal(await link.count(), 1);
    const label = await page.locator('td', { hasText: '<img ...' }).count();
    assert.ok(label > 0, 'the shortened name is shown as text');
    const icon = await page.context().request.get(base + encodePath(HTML_NAME) + '?act=getico');
    assert.equal(icon.headers()['content-type'].split(';')[0], 'image/jpeg');
    await Promise.all([page.waitForNavigation(), link.click()]);
    assert.equal((await page.locator('body').textContent()).trim(), 'only text');
    assert.deepEqual(page.unexpectedDialogs, []);
    await page.context().close();
  });

  test('an uploaded page runs no script of ours and deletes nothing', async () => {
    // Every way a stored page could act as the site: script, a picture, a refresh, a form.
    for (const victim of ['victim1.txt', 'victim2.txt', 'victim3.txt', 'victim4.txt'])
      fs.writeFileSync(path.join(root, victim), 'keep me');
    const evil = '<html><head><meta http-equiv="refresh" content="1;url=/victim3.txt?act=delete"></head><body>' +
      '<script>document.title = "ran"; fetch("/victim1.txt?act=delete");' +
      ' document.forms[0] && document.forms[0].submit();</script>' +
      '<img src="/victim2.txt?act=delete">' +
      '<form method="GET" action="/victim4.txt"><input name="act" value="delete"></form></body></html>';
    const svg = '<svg xmlns="http://www.w3.org/2000/svg"><script>fetch("/victim1.txt?act=delete")</script></svg>';
    fs.writeFileSync(path.join(work, 'evil.html'), evil);
    fs.writeFileSync(path.join(work, 'evil.svg'), svg);
    const page = await newPage();
    await page.goto(base);
    for (const name of ['evil.html', 'evil.svg']) {
      await page.setInputFiles('#file1', path.join(work, name));
      await Promise.all([page.waitForNavigation(), page.click('#quickUpload')]);
    }
    const answer = await page.goto(base + 'evil.html');
    assert.equal(answer.headers()['content-security-policy'], 'sandbox');
    assert.equal(answer.headers()['x-content-type-options'], 'nosniff');
    await page.waitForTimeout(2500); // past the refresh
    await page.goto(base + 'evil.svg').catch(() => {}); // offered as a download, or shown inert
    for (const victim of ['victim1.txt', 'victim2.txt', 'victim3.txt', 'victim4.txt'])
      assert.ok(fs.existsSync(path.join(root, victim)), `${victim} survives`);
    const listing = await newPage();
    const own = await listing.goto(base);
    assert.equal(own.headers()['x-frame-options'], 'DENY');
    assert.equal(own.headers()['cache-control'], 'no-store');
    await listing.context().close();
    await page.context().close();
  });

  test('SIGTERM stops the server cleanly', async () => {
    marlow.kill('SIGTERM');
    const { code, signal } = await marlowExit;
    assert.equal(signal, null);
    assert.equal(code, 0);
  });
});
