// "[Orvanta] 查看Exif信息" in the context menu of pictures: the picture's
// address goes to Orvanta's native-messaging host, which starts the program
// with it. Only web addresses are handed on; the host checks again.
const menuId = "orvanta-exif";
const hostName = "com.orvanta.exif";
const api = globalThis.browser ?? globalThis.chrome;

api.runtime.onInstalled.addListener(() => {
  api.contextMenus.create({
    id: menuId,
    title: "[Orvanta] 查看Exif信息",
    contexts: ["image"],
  });
});

api.contextMenus.onClicked.addListener((info) => {
  if (info.menuItemId !== menuId || !/^https?:\/\//i.test(info.srcUrl ?? "")) {
    return;
  }
  api.runtime.sendNativeMessage(hostName, { url: info.srcUrl }).catch(() => {});
});
