// A minimal status-notifier host on the suite's private session bus: it owns
// org.kde.StatusNotifierWatcher, so the application's tray icon registers with
// it, and it reads and clicks the icon's menu through the menu's own D-Bus
// interface, as a desktop's tray would.
import dbus from "dbus-next";

const { Interface } = dbus.interface;

class Watcher extends Interface {
  constructor(host) {
    super("org.kde.StatusNotifierWatcher");
    this.host = host;
    this.items = [];
  }
  RegisterStatusNotifierItem(service) {
    // Indicators register with their object path; the bus name is found later.
    const entry = service.startsWith("/") ? { name: null, path: service } : { name: service, path: "/StatusNotifierItem" };
    this.items.push(entry);
    this.StatusNotifierItemRegistered(service);
  }
  RegisterStatusNotifierHost() {}
  StatusNotifierItemRegistered(service) {
    return service;
  }
  StatusNotifierHostRegistered() {}
}

Watcher.configureMembers({
  methods: {
    RegisterStatusNotifierItem: { inSignature: "s", outSignature: "" },
    RegisterStatusNotifierHost: { inSignature: "s", outSignature: "" },
  },
  properties: {
    RegisteredStatusNotifierItems: { signature: "as", access: dbus.interface.ACCESS_READ },
    IsStatusNotifierHostRegistered: { signature: "b", access: dbus.interface.ACCESS_READ },
    ProtocolVersion: { signature: "i", access: dbus.interface.ACCESS_READ },
  },
  signals: {
    StatusNotifierItemRegistered: { signature: "s" },
    StatusNotifierHostRegistered: { signature: "" },
  },
});
Object.defineProperty(Watcher.prototype, "RegisteredStatusNotifierItems", {
  get() {
    return this.items.map((i) => `${i.name}${i.path}`);
  },
});
Object.defineProperty(Watcher.prototype, "IsStatusNotifierHostRegistered", { get: () => true });
Object.defineProperty(Watcher.prototype, "ProtocolVersion", { get: () => 0 });

function layoutItems(layout) {
  // (ia{sv}av): id, properties, children as variants of the same form.
  const [, , children] = layout;
  return children.map((v) => {
    const [id, props] = v.value;
    return { id, label: props.label ? props.label.value : "" };
  });
}

export async function startTrayHost() {
  const bus = dbus.sessionBus();
  const watcher = new Watcher();
  bus.export("/StatusNotifierWatcher", watcher);
  await bus.requestName("org.kde.StatusNotifierWatcher", dbus.NameFlag.DO_NOT_QUEUE);
  await bus.requestName("org.kde.StatusNotifierHost-e2e", dbus.NameFlag.DO_NOT_QUEUE);

  // The connection that exports the item's path with the id "tavrilo".
  async function ownerOf(path) {
    const dbusObj = await bus.getProxyObject("org.freedesktop.DBus", "/org/freedesktop/DBus");
    const names = await dbusObj.getInterface("org.freedesktop.DBus").ListNames();
    for (const name of names.filter((n) => n.startsWith(":") && n !== bus.name)) {
      try {
        const obj = await bus.getProxyObject(name, path);
        const id = await obj.getInterface("org.freedesktop.DBus.Properties").Get("org.kde.StatusNotifierItem", "Id");
        if (id.value === "tavrilo") return name;
      } catch {
        // not this one
      }
    }
    throw new Error(`nobody exports ${path}`);
  }

  async function item() {
    const entry = watcher.items[watcher.items.length - 1];
    if (!entry) throw new Error("no tray icon registered");
    if (!entry.name) entry.name = await ownerOf(entry.path);
    const obj = await bus.getProxyObject(entry.name, entry.path);
    return { entry, obj, props: obj.getInterface("org.freedesktop.DBus.Properties") };
  }

  async function menu() {
    const { entry, props } = await item();
    const path = (await props.Get("org.kde.StatusNotifierItem", "Menu")).value;
    const obj = await bus.getProxyObject(entry.name, path);
    return obj.getInterface("com.canonical.dbusmenu");
  }

  return {
    async waitForItem(timeoutMs = 10000) {
      const end = Date.now() + timeoutMs;
      while (!watcher.items.length) {
        if (Date.now() > end) throw new Error("the application's tray icon never registered");
        await new Promise((r) => setTimeout(r, 25));
      }
      return item();
    },
    async title() {
      const { props } = await item();
      return (await props.Get("org.kde.StatusNotifierItem", "Title")).value;
    },
    async menuLabels() {
      const m = await menu();
      const [, layout] = await m.GetLayout(0, -1, ["label"]);
      return layoutItems(layout).map((i) => i.label);
    },
    async click(label) {
      const m = await menu();
      const [, layout] = await m.GetLayout(0, -1, ["label"]);
      const found = layoutItems(layout).find((i) => i.label === label);
      if (!found) throw new Error(`no menu item "${label}"`);
      await m.Event(found.id, "clicked", new dbus.Variant("i", 0), Math.floor(Date.now() / 1000));
    },
    async secondaryActivate() {
      const { obj } = await item();
      await obj.getInterface("org.kde.StatusNotifierItem").SecondaryActivate(0, 0);
    },
    async stop() {
      bus.disconnect();
    },
  };
}
