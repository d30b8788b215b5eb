// Documents in the real window: files attached to a case through the GTK open
// dialog, from the case page's documents tab and from the documents screen,
// seen in both, opened with the default application (a test handler), their
// details changed, then removed.
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  AR,
  answerOpenDialog,
  assert,
  auditBothLanguages,
  click,
  closeOpenDialog,
  equal,
  fill,
  invoke,
  keepScreenshot,
  PageApp,
  pageTest,
  setUpOnPage,
  userFolder,
  waitFor,
  WIDE,
  windowSize,
} from "./helpers.js";

const D = AR.documents;

// The default application for text files, as the application's GIO sees it in
// its XDG_DATA_HOME: writes down the path it was asked to open.
function installFileHandler(home) {
  const log = join(home, "opened-files.log");
  const apps = join(home, "applications");
  mkdirSync(apps, { recursive: true });
  const script = join(home, "open-file.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  writeFileSync(
    join(apps, "qx-open-file.desktop"),
    `[Desktop Entry]\nType=Application\nName=Open file\nExec=${script} %f\nMimeType=text/plain;\nNoDisplay=true\n`,
  );
  writeFileSync(join(apps, "mimeapps.list"), "[Default Applications]\ntext/plain=qx-open-file.desktop\n");
  return () => {
    try {
      return readFileSync(log, "utf8").split("\n").filter(Boolean);
    } catch {
      return [];
    }
  };
}

// Chooses a file with the pick button. On a loaded display the chooser can lose
// a key; then the dialog is closed and the pick tried again.
async function pickThroughDialog(app, d, path) {
  const name = path.split("/").pop();
  for (let attempt = 1; ; attempt++) {
    await click(d, D.pick);
    try {
      await answerOpenDialog(app, path);
      await waitFor(
        "the picked file's name",
        () => d.executeScript("return document.querySelector('[role=dialog]')?.textContent.includes(arguments[0])", name),
        20000,
      );
      return;
    } catch (error) {
      if (attempt === 3 || error.retry === false) throw error;
      await closeOpenDialog(app);
      await waitFor("the pick to end", async () => {
        const button = await d.executeScript(
          "return Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === arguments[0]) || null",
          D.pick,
        );
        return button !== null && (await button.isEnabled());
      }, 20000);
    }
  }
}

const rowNames = (d) =>
  d.executeScript("return Array.from(document.querySelectorAll('.attachment-row bdi:first-of-type')).map((n) => n.textContent)");

// Moves the page's router, as a link would.
const go = (d, path) =>
  d.executeScript("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));", path);

// A tab of the record's page (the navigation has a link of the same name).
async function openTab(d, name) {
  const tab = await waitFor(`the tab "${name}"`, () =>
    d.executeScript("return Array.from(document.querySelectorAll('[role=tab]')).find((el) => el.textContent.trim() === arguments[0]) || null", name),
  );
  await tab.click();
  await waitFor(`the tab "${name}" chosen`, () => d.executeScript("return arguments[0].getAttribute('aria-selected') === 'true'", tab));
}

pageTest(
  "documents are attached to a case through the open dialog, listed, opened, renamed and removed",
  async (ctx) => {
    const app = await PageApp.start(ctx, "documents");
    const d = app.driver;
    const opened = installFileHandler(app.home);
    await setUpOnPage(app);
    const client = await invoke(d, "client_create", { input: { internalNumber: "م-١", fullName: "منى عادل", confirmDuplicate: true } });
    assert(client.ok, "client_create");
    const made = await invoke(d, "case_create", {
      input: { internalNumber: "ق-٧", status: "ACTIVE", clients: [{ clientId: client.value.id }] },
    });
    assert(made.ok, "case_create");

    const files = userFolder("documents");
    // The dialog is typed into key by key, and the typing tool knows Latin keys only.
    const source = join(files, "defence-memo.txt");
    writeFileSync(source, "مذكرة دفاع في الدعوى\n");
    const second = join(files, "court-receipt.txt");
    writeFileSync(second, "إيصال سداد الرسوم\n");

    // From the case page's documents tab: the owner is the case itself.
    await go(d, `/cases/${made.value.id}`);
    await waitFor("the case page", () => d.executeScript("return location.pathname === arguments[0]", `/cases/${made.value.id}`));
    await openTab(d, AR.cases.detail.tabs.attachments);
    await click(d, D.add);
    await pickThroughDialog(app, d, source);
    await fill(d, D.description, "النسخة المقدمة للمحكمة");
    await click(d, D.save);
    await waitFor("the row in the case's tab", async () => (await rowNames(d)).includes("defence-memo.txt"));
    equal(await d.executeScript("return location.pathname"), `/cases/${made.value.id}`, "the case page stays");
    await keepScreenshot(d, "documents-case-ar");
    await auditBothLanguages(d, "the case's documents tab with a document");
    await windowSize(d, WIDE);

    // The stored copy: beside its row, read-only, the original untouched.
    const store = join(app.home, "com.tavrilo.vandi", "TavriloVandi", "attachments");
    const stored = readdirSync(store);
    equal(stored.length, 1, "one stored copy");
    assert(stored[0].endsWith(".txt"), "the stored name keeps the extension");
    equal(statSync(join(store, stored[0])).mode & 0o777, 0o400, "the stored copy is read-only");
    equal(readFileSync(source, "utf8"), "مذكرة دفاع في الدعوى\n", "the original is unchanged");

    // From the documents screen: choose the case, then the file.
    await click(d, AR.nav.documents);
    await waitFor("the documents screen", () => d.executeScript("return location.pathname === '/attachments'"));
    await click(d, D.add);
    await fill(d, D.ownerKinds.case, "ق-٧");
    await waitFor("the case in the picker", () => d.executeScript("return !!document.querySelector('[role=option]')"));
    await d.executeScript("document.querySelector('[role=option]').click()");
    await click(d, D.chooseOwnerContinue);
    await pickThroughDialog(app, d, second);
    await click(d, D.save);
    await waitFor("the second row", async () => (await rowNames(d)).includes("court-receipt.txt"));
    equal(
      await d.executeScript("return location.search"),
      `?case=${made.value.id}`,
      "the address keeps the record and forgets the add request",
    );

    // Every document, with its owner.
    await click(d, AR.nav.documents);
    await waitFor("the unscoped screen", () => d.executeScript("return location.search === ''"));
    await waitFor("both rows on every document's list", async () => {
      const names = await rowNames(d);
      return names.includes("defence-memo.txt") && names.includes("court-receipt.txt");
    });
    await waitFor("the owner link", () =>
      d.executeScript(
        "return !!Array.from(document.querySelectorAll('.attachment-row a')).find((a) => a.getAttribute('href') === arguments[0] && !a.textContent.includes('…'))",
        `/cases/${made.value.id}`,
      ),
    );
    await keepScreenshot(d, "documents-all-ar");
    await auditBothLanguages(d, "the documents screen with every document");
    await windowSize(d, WIDE);

    // Opened with the default application: the stored copy's own path.
    equal(readdirSync(store).length, 2, "two stored copies");
    await click(d, D.openAria.replace("{{name}}", "defence-memo.txt"));
    await waitFor("the default application", () => opened().length === 1, 15000);
    equal(opened()[0], join(store, stored[0]), "the path handed to the application");

    // New details, then removal: one here, the other from the case's tab.
    await click(d, D.editAria.replace("{{name}}", "defence-memo.txt"));
    await fill(d, D.description, "مذكرة الدفاع الختامية");
    await click(d, AR.records.saveEdits);
    await waitFor("the new description", () => d.executeScript("return document.body.textContent.includes('مذكرة الدفاع الختامية')"));
    await click(d, D.removeAria.replace("{{name}}", "court-receipt.txt"));
    await click(d, D.removeTitle);
    await waitFor("one row left", async () => {
      const names = await rowNames(d);
      return names.includes("defence-memo.txt") && !names.includes("court-receipt.txt");
    });
    equal(readdirSync(store), stored, "only the removed document's copy is gone");

    await go(d, `/cases/${made.value.id}`);
    await openTab(d, AR.cases.detail.tabs.attachments);
    await waitFor("the new description in the case's tab", () =>
      d.executeScript("return document.body.textContent.includes('مذكرة الدفاع الختامية')"),
    );
    await click(d, D.removeAria.replace("{{name}}", "defence-memo.txt"));
    await click(d, D.removeTitle);
    await waitFor("the empty tab", () => d.executeScript("return document.body.textContent.includes(arguments[0])", D.empty));
    equal(readdirSync(store), [], "the stored copies are gone");
  },
  { limitMs: 210000 },
);
