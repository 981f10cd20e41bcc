// What a browser test of Marlow needs around it: `marlow --headless` on a home folder of its own,
// Debian's Chromium through playwright-core, and reproducible file contents. Not a test itself.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

export const CHROMIUM = '/usr/bin/chromium';
export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const ADDRESS_LINE = /^Http:\/\/[0-9.]+(:\d+)?$/;

// `size` bytes of a fixed pseudo-random sequence chosen by seed.
export function bytes(size, seed) {
  const out = Buffer.alloc(size);
  let x = seed;
  for (let i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) & 0x7fffffff;
    out[i] = x >> 16;
  }
  return out;
}

// Starts marlow (MARLOW_BIN) on the home folder with the loopback as its Wi-Fi and the settings
// in env; resolves, once it prints its address, to { base, child, exit, stop }: exit resolves
// with { code, signal } when it ends, stop() ends it whatever state it is in.
export async function startMarlow(home, env = {}) {
  const child = spawn(process.env.MARLOW_BIN, ['--headless'], {
    env: { ...process.env, MARLOW_HOME: home, MARLOW_WIFI_INTERFACE: 'lo', MARLOW_LANGUAGE: 'en',
      MARLOW_SYSTEM_VERSION: '6.0', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const exit = once(child, 'exit').then(([code, signal]) => ({ code, signal }));
  let log = '';
  child.stderr.on('data', (chunk) => { log = (log + chunk).slice(-20000); });
  const lines = readline.createInterface({ input: child.stdout });
  const address = await new Promise((resolve, reject) => {
    lines.on('line', (line) => { if (ADDRESS_LINE.test(line)) resolve(line); });
    exit.then(({ code, signal }) => reject(new Error(`marlow ended (${code ?? signal}):\n${log}`)));
  });
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGKILL');
      await exit;
    }
  };
  return { base: new URL(address).href, child, exit, stop }; // the scheme comes back in lower case
}

export function launchChromium() {
  return chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
}

// A real drag of files or folders from the computer (paths) onto the middle of the element,
// through the DevTools input of Chromium: the page sees what a person's drop gives it.
export async function dropPaths(page, selector, paths) {
  const box = await page.locator(selector).boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  for (const type of ['dragEnter', 'dragOver', 'drop'])
    await cdp.send('Input.dispatchDragEvent', { type, ...at, data });
}
