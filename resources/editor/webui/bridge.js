// Page to host: every event travels as one small JSON packet {"name", "content"}
// through the host call "event".
window.triggerServerEvent = function (name, content) {
    var message = '{"name" : ' + JSON.stringify(String(name)) + ',"content" : ' + JSON.stringify(content) + '}';
    executeInTavlo('event', message);
};
