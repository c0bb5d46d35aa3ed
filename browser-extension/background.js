// "[Orvanta] 查看Exif信息" in the context menu of pictures: the picture's
// address goes to Orvanta's native-messaging host, which starts the program
// with it. Only web addresses are handed on; the host checks again.
const menuId = "orvanta-exif";
const hostName = "com.orvanta.exif";
// Where a user whose program is gone (removed, moved without its menu) gets it again.
const homePage = "https://www.orvanta.com/app/orvanta/";
const api = globalThis.browser ?? globalThis.chrome;

api.runtime.onInstalled.addListener(() => {
  api.contextMenus.create({
    id: menuId,
    title: "[Orvanta] 查看Exif信息",
    contexts: ["image"],
  });
});

// The browser could not run the host (its launcher's program is gone, the
// host is not installed), or the host could not start the program.
function programGone() {
  return api.tabs.create({ url: homePage });
}

api.contextMenus.onClicked.addListener((info) => {
  if (info.menuItemId !== menuId || !/^https?:\/\//i.test(info.srcUrl ?? "")) {
    return undefined;
  }
  return api.runtime.sendNativeMessage(hostName, { url: info.srcUrl }).then(
    (answer) => {
      if (answer?.ok !== true && answer?.error === "the program could not be started") {
        return programGone();
      }
      return undefined;
    },
    () => programGone(),
  );
});
