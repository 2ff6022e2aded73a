// Console lines reach the host as packets and still reach the page's own console.
// The functions nobody reports (info, debug, ...) keep working unreported.
function initConsole() {
    var kept = window.console || {};
    var captured = Object.create(kept);
    function capture(method, eventName) {
        captured[method] = function () {
            try {
                window.triggerServerEvent(eventName, arguments);
            } catch (e) {
                // An argument that cannot be written as JSON is not worth losing the line for.
            }
            if (typeof kept[method] === 'function')
                kept[method].apply(kept, arguments);
        };
    }
    capture('log', 'consolelog');
    capture('warn', 'consolewarn');
    capture('error', 'consoleerror');
    window.console = captured;
}
initConsole();
