$(window).resize(function () {
    window.triggerServerEvent('resize', [performance.now()]);
});
