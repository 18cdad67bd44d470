// Body classes for the window's size: "compact" near the editor's minimum
// (380 x 420), "wide" where two columns fit.
function fitLayout() {
  const body = document.body;
  body.classList.toggle("compact", window.innerWidth < 460 || window.innerHeight < 560);
  body.classList.toggle("wide", window.innerWidth >= 860);
}

window.addEventListener("resize", fitLayout);
if (document.body)
  fitLayout();
else
  document.addEventListener("DOMContentLoaded", fitLayout);
