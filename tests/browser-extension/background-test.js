// The browser menu's extension script (browser-extension/background.js) run
// in node against a stand-in of the browser's extension API: the menu item
// it makes, the message it sends, and what the user gets when the program is
// gone. Usage: node background-test.js <path of background.js>
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const vm = require("node:vm");

const homePage = "https://www.orvanta.com/app/orvanta/";

// A fresh browser with the script loaded; reply(message) is the host's part.
function loadExtension(reply) {
  const listeners = { installed: [], clicked: [] };
  const browser = {
    menus: [],
    messages: [],
    runtime: {
      onInstalled: { addListener: (f) => listeners.installed.push(f) },
      sendNativeMessage: (host, message) => {
        browser.messages.push({ host, message });
        return reply(message);
      },
    },
    contextMenus: {
      create: (item) => browser.menus.push(item),
      onClicked: { addListener: (f) => listeners.clicked.push(f) },
    },
    tabs: {
      create: (properties) => {
        browser.tabs.opened.push(properties);
        return Promise.resolve({ id: 1 });
      },
      opened: [],
    },
  };
  const context = vm.createContext({ chrome: browser });
  vm.runInContext(fs.readFileSync(process.argv[2], "utf8"), context);
  listeners.installed.forEach((f) => f({ reason: "install" }));
  // A right click on a picture and the menu item chosen.
  browser.click = (srcUrl, menuItemId = "orvanta-exif") =>
    Promise.all(listeners.clicked.map((f) => f({ menuItemId, srcUrl })));
  return browser;
}

const cases = [
  async function theMenuItemIsOfferedOnPicturesOnly() {
    const browser = loadExtension(() => Promise.resolve({ ok: true }));
    assert.equal(browser.menus.length, 1);
    assert.equal(browser.menus[0].title, "[Orvanta] 查看Exif信息");
    assert.deepEqual([...browser.menus[0].contexts], ["image"]);
  },
  async function aPictureAddressGoesToTheHostAndNothingElseHappens() {
    const browser = loadExtension(() => Promise.resolve({ ok: true }));
    await browser.click("https://pics.example.org/a.jpg");
    assert.equal(browser.messages.length, 1);
    assert.equal(browser.messages[0].host, "com.orvanta.exif");
    assert.equal(browser.messages[0].message.url, "https://pics.example.org/a.jpg");
    assert.equal(browser.tabs.opened.length, 0);
  },
  async function anAddressThatIsNoWebAddressIsNotSent() {
    const browser = loadExtension(() => Promise.resolve({ ok: true }));
    await browser.click("data:image/png;base64,AAAA");
    await browser.click("https://pics.example.org/a.jpg", "another-menu");
    assert.equal(browser.messages.length, 0);
  },
  async function theProgramGoneOpensItsHomePage() {
    // What the browser says when the launcher's program is gone, and when
    // the host is not installed at all.
    for (const error of ["Native host has exited.", "Specified native messaging host not found."]) {
      const browser = loadExtension(() => Promise.reject(new Error(error)));
      await browser.click("https://pics.example.org/a.jpg");
      assert.deepEqual(
        browser.tabs.opened.map((tab) => tab.url),
        [homePage],
        error,
      );
    }
    const browser = loadExtension(() =>
      Promise.resolve({ ok: false, error: "the program could not be started" }),
    );
    await browser.click("https://pics.example.org/a.jpg");
    assert.deepEqual(browser.tabs.opened.map((tab) => tab.url), [homePage]);
  },
  async function anAddressTheHostRefusesOpensNothing() {
    const browser = loadExtension(() =>
      Promise.resolve({ ok: false, error: "address too long" }),
    );
    await browser.click("https://pics.example.org/a.jpg");
    assert.equal(browser.tabs.opened.length, 0);
  },
];

(async () => {
  let failed = 0;
  for (const test of cases) {
    try {
      await test();
      console.log(`ok   ${test.name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${test.name}: ${error.message}`);
    }
  }
  process.exit(failed === 0 ? 0 : 1);
})();
