// Whole folders from the multiple-file page in a real browser: a folder of three levels picked
// with the page's folder picker, and the same folder dropped on the page (a real drag of the
// folder through Chromium's DevTools input, read with webkitGetAsEntry), arrive with their tree
// below the page's folder, the top at a free name. Debian's Chromium through playwright-core,
// against `marlow --headless` on loopback.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { bytes, dropPaths, launchChromium, startMarlow } from './marlow-session.mjs';

const CHUNK = 65536;
const BATCH = 100; // Chromium hands a folder's entries out in batches of this many
const MANY = BATCH + 7;

let home, root, base, marlow, browser, source;

// The folder a person picks or drops: three levels, a file in pieces, a name that is not ASCII,
// a folder of more entries than one batch, and an empty folder.
const TREE = {
  'top.txt': Buffer.from('at the top'),
  'day 1/notes.txt': Buffer.from('level two'),
  'day 1/Übersicht.txt': Buffer.from('utf-8 name'),
  'day 1/morning/photo.bin': bytes(CHUNK * 2 + 999, 5), // goes in three pieces
  'day 1/morning/tiny.txt': Buffer.from('level three'),
};
for (let i = 0; i < MANY; i++)
  TREE[`many/f${String(i).padStart(3, '0')}.txt`] = Buffer.from(`file ${i}`);

function makeSource() {
  const top = path.join(source, 'Holiday');
  for (const [relative, content] of Object.entries(TREE)) {
    fs.mkdirSync(path.dirname(path.join(top, relative)), { recursive: true });
    fs.writeFileSync(path.join(top, relative), content);
  }
  fs.mkdirSync(path.join(top, 'day 2/empty'), { recursive: true });
  return top;
}

// Every file below a folder, by its path below it, and every folder (ending "/").
function treeOf(folder) {
  const found = {};
  (function walk(dir, prefix) {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const relative = prefix + entry.name;
      if (entry.isDirectory()) {
        found[relative + '/'] = true;
        walk(path.join(dir, entry.name), relative + '/');
      } else {
        found[relative] = fs.readFileSync(path.join(dir, entry.name)).toString('base64');
      }
    }
  })(folder, '');
  return found;
}

async function uploadPage(folder) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, locale: 'en-US' });
  const page = await context.newPage();
  await page.goto(base + folder + 'mulUpload.html');
  await page.waitForFunction(() => window.marlowQueue && window.marlowQueue.chunk > 0);
  return page;
}

// Waits until every item of the queue has finished; returns how many there are and failed.
async function settled(page, count) {
  await page.waitForFunction((n) => {
    const items = document.querySelectorAll('#queue li');
    return items.length === n && [...items].every((li) => li.className === 'done' || li.className === 'failed');
  }, count, { timeout: 120000 });
  return page.evaluate(() => ({
    failed: [...document.querySelectorAll('#queue li.failed .name')].map((n) => n.textContent),
    names: [...document.querySelectorAll('#queue li .name')].map((n) => n.textContent),
  }));
}

function expectedTree(withEmpty) {
  const expected = {};
  for (const [relative, content] of Object.entries(TREE)) {
    const parts = relative.split('/');
    for (let i = 1; i < parts.length; i++)
      expected[parts.slice(0, i).join('/') + '/'] = true;
    expected[relative] = content.toString('base64');
  }
  if (withEmpty) {
    expected['day 2/'] = true;
    expected['day 2/empty/'] = true;
  }
  return expected;
}

before(async () => {
  assert.ok(process.env.MARLOW_BIN, 'MARLOW_BIN names the marlow binary');
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'marlow-e2e-drop-'));
  source = path.join(home, 'computer');
  root = path.join(home, 'Library/Caches/MarlowData');
  // A folder of the dropped folder's name is there already, with a file of its own.
  fs.mkdirSync(path.join(root, 'photos/Holiday'), { recursive: true });
  fs.writeFileSync(path.join(root, 'photos/Holiday/mine.txt'), 'already here');
  fs.mkdirSync(path.join(root, 'drops/Holiday'), { recursive: true });
  fs.mkdirSync(path.join(root, 'drops/Holiday 1'), { recursive: true });
  makeSource();
  marlow = await startMarlow(home, { MARLOW_UPLOAD_CHUNK: String(CHUNK) });
  base = marlow.base;
  browser = await launchChromium();
});

after(async () => {
  if (browser)
    await browser.close().catch(() => {});
  if (marlow)
    await marlow.stop();
  if (home)
    fs.rmSync(home, { recursive: true, force: true });
});

describe('whole folders from the multiple-file page', () => {
  test('a folder picked with the folder picker arrives with its tree under a free name', async () => {
    const page = await uploadPage('photos/');
    assert.equal(await page.locator('#folderChooser').isVisible(), true);
    assert.equal((await page.locator('#folderChooser').textContent()).trim(), 'Choose a folder');
    await page.setInputFiles('#folder', path.join(source, 'Holiday'));
    const files = Object.keys(TREE).length;
    const queue = await settled(page, files + 1); // the top folder, then every file
    assert.deepEqual(queue.failed, []);
    assert.equal(queue.names[0], 'Holiday 1/');
    assert.ok(queue.names.includes('Holiday 1/day 1/morning/tiny.txt (11 B)'), queue.names.join('\n'));
    // The picker gives files only: an empty folder has nothing in it to give.
    assert.deepEqual(treeOf(path.join(root, 'photos/Holiday 1')), expectedTree(false));
    assert.deepEqual(treeOf(path.join(root, 'photos/Holiday')), { 'mine.txt': Buffer.from('already here').toString('base64') });
    await page.context().close();
  });

  test('a folder dropped on the page arrives whole, its empty folder too', async () => {
    const page = await uploadPage('drops/');
    await dropPaths(page, '#drop', [path.join(source, 'Holiday')]);
    const files = Object.keys(TREE).length;
    const queue = await settled(page, files + 2); // the top, the files and the empty folder
    assert.deepEqual(queue.failed, []);
    assert.equal(queue.names[0], 'Holiday 2/');
    assert.ok(queue.names.includes('Holiday 2/day 2/empty/'), queue.names.join('\n'));
    assert.deepEqual(treeOf(path.join(root, 'drops/Holiday 2')), expectedTree(true));
    assert.equal(fs.readdirSync(path.join(root, 'drops/Holiday 2/many')).length, MANY, 'every batch was read');
    assert.deepEqual(fs.readdirSync(path.join(root, 'drops')).sort(), ['Holiday', 'Holiday 1', 'Holiday 2']);
    await page.context().close();
  });

  test('a file dropped alone still goes into the folder of the page itself', async () => {
    const page = await uploadPage('photos/');
    await dropPaths(page, '#drop', [path.join(source, 'Holiday/top.txt')]);
    const queue = await settled(page, 1);
    assert.deepEqual(queue.failed, []);
    assert.equal(fs.readFileSync(path.join(root, 'photos/top.txt'), 'utf8'), 'at the top');
    await page.context().close();
  });
});
