// `marlow --headless` as a process: it switches Wi-Fi transfer on as the Wi-Fi page does, takes
// in a handed-over file, prints the address line and stops cleanly on SIGINT.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import http from 'node:http';

const marlowBin = process.env.MARLOW_BIN;
const ADDRESS_LINE = /^Http:\/\/127\.0\.0\.1(:\d+)?$/;

let home;
let marlow;

function fetchText(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    }).on('error', reject);
  });
}

after(async () => {
  if (marlow && marlow.exitCode === null && marlow.signalCode === null) {
    marlow.kill('SIGKILL');
    await once(marlow, 'exit');
  }
  if (home)
    fs.rmSync(home, { recursive: true, force: true });
});

test('headless marlow serves until SIGINT and leaves Wi-Fi transfer switched on', async () => {
  assert.ok(marlowBin, 'MARLOW_BIN names the marlow binary');
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'marlow-headless-'));
  const handed = path.join(home, 'handed over.pdf');
  fs.writeFileSync(handed, 'a document from another application');

  marlow = spawn(marlowBin, ['--headless', handed], {
    env: { ...process.env, MARLOW_HOME: home, MARLOW_WIFI_INTERFACE: 'lo', MARLOW_LANGUAGE: 'en' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const exited = once(marlow, 'exit');
  let log = '';
  marlow.stderr.on('data', (chunk) => { log += chunk; });
  const stdoutLines = [];
  const lines = readline.createInterface({ input: marlow.stdout });
  const address = await new Promise((resolve, reject) => {
    lines.on('line', (line) => {
      stdoutLines.push(line);
      if (ADDRESS_LINE.test(line))
        resolve(line);
    });
    exited.then(() => reject(new Error('marlow ended before listening:\n' + log)));
  });
  assert.deepEqual(stdoutLines, [address], 'the address line is alone on standard output');

  const page = await fetchText(new URL(address).href);
  assert.equal(page.status, 200);
  assert.match(page.body, /action="recvfile.html"/);

  // Activation took the handed-over file into Documents and removed the Inbox.
  const documents = path.join(home, 'Documents');
  assert.equal(fs.readFileSync(path.join(documents, 'handed over.pdf'), 'utf8'), 'a document from another application');
  assert.ok(!fs.existsSync(path.join(documents, 'Inbox')));

  marlow.kill('SIGINT');
  const [code, signal] = await exited;
  assert.equal(signal, null, log.slice(-2000));
  assert.equal(code, 0, log.slice(-2000));

  const catalog = path.join(documents, '[QZRV]db', 'fileInfo.fdd');
  const read = (key) => execFileSync('sqlite3', [catalog, `SELECT value FROM config WHERE key='${key}'`]).toString().trim();
  assert.equal(read('wifistatus'), 'on');
  assert.equal(read('runcount'), '1');
});
