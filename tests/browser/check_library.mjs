// Opens a synced application folder's index page and every map page in
// headless Chromium, as a user's browser would, and checks that every image
// loads, every link leads to an existing page, and the previous/next links walk
// the maps in the index page's order. Saves screenshots for a person to look at.
//
// Usage: node check_library.mjs APPLICATION-FOLDER OUTPUT-FOLDER
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [appFolder, outFolder] = process.argv.slice(2);
if (!appFolder || !outFolder) {
  console.error('usage: node check_library.mjs APPLICATION-FOLDER OUTPUT-FOLDER');
  process.exit(2);
}
fs.mkdirSync(outFolder, { recursive: true });

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium found on PATH (set CHROMIUM)');
}

const failures = [];
function fail(message) {
  failures.push(message);
  console.error('FAIL: ' + message);
}

// Every image of the page has loaded with a size; every link names a file that exists.
async function checkPage(page, url) {
  await page.goto(url);
  const images = await page.$$eval('img', (imgs) =>
    imgs.map((img) => ({ src: img.getAttribute('src'), ok: img.complete && img.naturalWidth > 0 })));
  for (const image of images)
    if (!image.ok) fail(`${url}: image ${image.src} does not load`);
  const links = await page.$$eval('a', (as) => as.map((a) => ({ href: a.href, text: a.textContent.trim() })));
  for (const link of links) {
    const target = fileURLToPath(link.href);
    if (!fs.existsSync(target)) fail(`${url}: link "${link.text}" leads to missing ${target}`);
  }
  return { images, links };
}

const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  const indexUrl = pathToFileURL(path.join(appFolder, 'View your Veltrins.html')).href;
  await checkPage(page, indexUrl);
  await page.screenshot({ path: path.join(outFolder, 'index.png'), fullPage: true });
  const mapPages = await page.$$eval('td a', (as) => as.map((a) => a.href));
  if (mapPages.length === 0) fail('the index page lists no map');
  // The handheld's texts are in its code page 1252, which a browser takes a
  // page without a declared character set to be in: accented letters show.
  const cells = await page.$$eval('td', (tds) => tds.map((td) => td.textContent.trim()));
  for (const text of ['Café & "Bistro" <menu>', 'Chloé'])
    if (!cells.includes(text)) fail(`the index page does not show "${text}"`);

  for (let i = 0; i < mapPages.length; i++) {
    const { links } = await checkPage(page, mapPages[i]);
    if (i === 0) await page.screenshot({ path: path.join(outFolder, 'map-page.png'), fullPage: true });
    const previous = links.find((l) => l.text !== 'List of Veltrins' && l.href === mapPages[i - 1]);
    const next = links.find((l) => l.href === mapPages[i + 1]);
    if (i > 0 && !previous) fail(`${mapPages[i]}: no link to the previous map ${mapPages[i - 1]}`);
    if (i + 1 < mapPages.length && !next) fail(`${mapPages[i]}: no link to the next map ${mapPages[i + 1]}`);
    const neighbours = links.filter((l) => l.href.endsWith('.html') && !l.href.endsWith('Veltrins.html'));
    if (neighbours.length !== (i > 0) + (i + 1 < mapPages.length))
      fail(`${mapPages[i]}: ${neighbours.length} neighbour links`);
  }
  console.log(`Checked the index page and ${mapPages.length} map pages; screenshots in ${outFolder}`);
} finally {
  await browser.close();
}
process.exit(failures.length === 0 ? 0 : 1);
