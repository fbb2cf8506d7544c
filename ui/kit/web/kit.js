// The browser's half of the web kit: the elements the components are made
// of, their events, the whole-pixel scale, the boxes, and what they tell
// assistive technology. The C++ half (ui/kit/web/*.cpp) calls the kit_*
// functions below and gets events back through its exported kit_click and
// kit_key_up. Nothing here knows the game.
//
// The page (page.html.in) brings the styles, the window's place
// (#kit-window), the box (#kit-box), the live regions (.kit-live) and the
// showing of a window (kitShow, kitAlign, kitHeld); pictures.js, at the
// script's start, the prepared pictures (kitPictures).

var LibraryKit = {
  $Kit: {
    // Component and form elements by the id the C++ half holds.
    nodes: [null],
    // Bitmaps by id: {width, height, url} for a prepared picture (a data:
    // address or the file, decoded by the browser), {width, height, canvas} for one
    // made at run time. `ready` settles when its pixels can be read.
    bitmaps: [null],
    prepared: {},
    // What the first frame waits for: pictures decoded, copies made.
    pending: [],
    form: null,
    scale: 1,
    // A box is open: nothing reaches the program until it is closed.
    blocked: false,
    boxes: [],
    box: null,
    liveToggle: false,

    // Each kind of control's element and class (kit_control_create).
    kinds: [['div', 'kit-image'], ['div', 'kit-label'], ['button', 'kit-button'],
      ['button', 'kit-button kit-bitbtn'], ['input', 'kit-edit'], ['textarea', 'kit-memo']],

    // The page's own element for the control the program makes next, if it
    // is of that kind. The program makes its window as it did when the
    // page was made; where it does not, the rest of the page's goes, and
    // its controls are made anew from there.
    takeMade: function (form, kind) {
      var made = form.kitMade;
      if (!made || !made.length) return null;
      var node = made[0];
      var want = Kit.kinds[kind];
      var classes = node.className.split(' ').filter(function (c) {
        return c !== 'kit-opaque';
      }).join(' ');
      if (node.tagName.toLowerCase() !== want[0] || classes !== want[1]) {
        Kit.dropMade(form);
        return null;
      }
      made.shift();
      return node;
    },

    dropMade: function (form) {
      (form.kitMade || []).forEach(function (node) {
        form.removeChild(node);
      });
      form.kitMade = null;
    },

    add: function (item, list) {
      list.push(item);
      return list.length - 1;
    },

    // Keypad digits with NumLock on as the Windows virtual-key codes
    // VK_NUMPAD0..9: their code names the keypad key, their key is the
    // digit and they lie on the keypad. Every other key keeps the code
    // Chromium reports for it (Windows' own), and none of them passes for
    // a keypad digit: with NumLock off the keypad's keys are navigation
    // keys, a main-row digit is 0x30..0x39.
    virtualKey: function (e) {
      var m = /^Numpad([0-9])$/.exec(e.code || '');
      if (m && e.key === m[1] && e.location === 3) return 0x60 + Number(m[1]);
      var vk = e.keyCode | 0;
      return vk >= 0x60 && vk <= 0x69 ? 0 : vk;
    },

    shiftState: function (e) {
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
    },

    // Runs an event of the program, unless a box holds it up. Returns
    // whether the program took it and is not now waiting in a box.
    call: function (fn, args) {
      if (Kit.blocked) return false;
      Module[fn].apply(null, args);
      return !Kit.blocked;
    },

    // The form's windowed controls in keyboard order.
    keyboardOrder: function (form) {
      return form.kitWindowed.slice().sort(function (a, b) {
        return a.kitTabOrder - b.kitTabOrder;
      });
    },

    canFocus: function (node) {
      return !node.hidden && !node.disabled && node.isConnected;
    },

    // The next control after `from` in keyboard order that can take the
    // focus (a tab stop only, where `tabStops`), going round.
    step: function (form, from, forward, tabStops) {
      var order = Kit.keyboardOrder(form);
      var n = order.length;
      var at = order.indexOf(from);
      if (at < 0) at = forward ? -1 : n;
      for (var i = 1; i <= n; ++i) {
        var node = order[(((at + (forward ? i : -i)) % n) + n) % n];
        if (Kit.canFocus(node) && (!tabStops || node.kitTabStop)) {
          node.focus();
          return;
        }
      }
    },

    // Tab and Shift+Tab go round the tab stops; the arrow keys on a button
    // go to the next control that can take the focus, tab stop or not
    // (inside the edit and the memo they move the caret).
    onFormKeyDown: function (e) {
      var form = Kit.form;
      if (!form || Kit.blocked) return;
      var target = e.target.kitControl ? e.target : null;
      if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        Kit.step(form, target, !e.shiftKey, true);
        return;
      }
      if (!target || !target.kitButton || e.altKey) return;
      var forward = e.key === 'ArrowRight' || e.key === 'ArrowDown';
      if (forward || e.key === 'ArrowLeft' || e.key === 'ArrowUp') {
        e.preventDefault();
        Kit.step(form, target, forward, false);
      }
    },

    // A push button clicks on a mouse click, on Space let go and on Enter
    // pressed without Shift, Ctrl or Alt, and nothing else: the browser's
    // own activation is held back.
    makeButton: function (node) {
      node.kitButton = true;
      node.addEventListener('mousedown', function (e) {
        if (e.button === 0 && !Kit.blocked) node.focus();
      });
      node.addEventListener('click', function (e) {
        e.preventDefault();
        if (e.detail === 0) return; // the browser's own activation by a key
        Kit.call('_kit_click', [node.kitId]);
      });
      node.addEventListener('keydown', function (e) {
        if (e.key === 'Enter') {
          e.preventDefault();
          if (!e.shiftKey && !e.ctrlKey && !e.altKey) Kit.call('_kit_click', [node.kitId]);
        } else if (e.key === ' ') {
          e.preventDefault();
          if (!e.repeat) node.classList.add('kit-down');
        }
      });
      node.addEventListener('keyup', function (e) {
        var space = e.key === ' ';
        if (space) e.preventDefault();
        if (node.kitKeyUp && !Kit.call('_kit_key_up', [node.kitId, Kit.virtualKey(e), Kit.shiftState(e)]))
          return;
        if (space && node.classList.contains('kit-down')) {
          node.classList.remove('kit-down');
          Kit.call('_kit_click', [node.kitId]);
        }
      });
      node.addEventListener('blur', function () {
        node.classList.remove('kit-down');
      });
    },

    // The pixels of a bitmap as something to draw from, once they are there.
    source: function (bitmap) {
      return Kit.paper(bitmap).canvas || bitmap.image;
    },

    // A blank bitmap's white canvas, made when first needed.
    paper: function (bitmap) {
      if (bitmap.blank && !bitmap.canvas) {
        var canvas = document.createElement('canvas');
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        var ctx = canvas.getContext('2d');
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, bitmap.width, bitmap.height);
        bitmap.canvas = canvas;
      }
      return bitmap;
    },

    // A run-time bitmap of a bitmap's pixels: a prepared picture is shared
    // by every control showing it, so one that is drawn into gets a copy of
    // its own first.
    own: function (id) {
      var b = Kit.paper(Kit.bitmaps[id]);
      if (b.canvas) return id;
      var canvas = document.createElement('canvas');
      canvas.width = b.width;
      canvas.height = b.height;
      var ready = b.ready.then(function () {
        canvas.getContext('2d').drawImage(b.image, 0, 0);
      });
      return Kit.add({width: b.width, height: b.height, canvas: canvas, ready: ready}, Kit.bitmaps);
    },

    waitFor: function (promise) {
      Kit.pending.push(promise);
      return promise;
    },

    // Shows the control's bitmap at (width, height), key colour left out
    // where `mask` says: an element per control, an <img> of the file for a
    // prepared picture (the browser keeps its pixels once for all), a canvas
    // for pixels made at run time.
    show: function (node) {
      // A hidden control holds no picture until it is shown: the page
      // holds none that is not seen, and the first frame waits for none.
      // (A picture the page has loaded shows at once when it is.)
      var shown = node.firstChild;
      if (node.hidden) {
        if (shown) node.removeChild(shown);
        return;
      }
      var b = Kit.bitmaps[node.kitBitmap];
      var el;
      if (!b) {
        if (shown) node.removeChild(shown);
        return;
      }
      if (b.blank && !b.canvas && !node.kitMask) {
        el = document.createElement('div'); // white, as its canvas will be
        el.style.background = '#fff';
      } else if (node.kitMask) {
        el = document.createElement('canvas');
        el.width = b.width;
        el.height = b.height;
        var bitmap = node.kitBitmap;
        Kit.waitFor(b.ready.then(function () {
          if (node.kitBitmap !== bitmap) return;
          el.getContext('2d').drawImage(Kit.source(b), 0, 0);
          Kit.keyed(el);
        }));
      } else if (b.canvas) {
        el = b.canvas;
      } else {
        // The picture's file is decoded once (b.ready); an element of the
        // same address shows it from the browser's memory at once (the
        // page's own, too, which is loading it already).
        var same = shown && shown.tagName === 'IMG' && shown.getAttribute('src') === b.url;
        el = same ? shown : document.createElement('img');
        if (!same) {
          el.alt = '';
          el.src = b.url;
        }
      }
      el.className = 'kit-pixels';
      el.style.width = node.kitWidth + 'px';
      el.style.height = node.kitHeight + 'px';
      if (shown !== el) {
        if (shown) node.removeChild(shown);
        node.appendChild(el);
      }
    },

    // A picture drawn transparently leaves out its key colour, the colour
    // of its bottom-left pixel; one whose pixels are see-through already
    // (copied from a prepared picture) keeps its own alpha.
    keyed: function (canvas) {
      var w = canvas.width, h = canvas.height;
      if (!w || !h) return;
      var ctx = canvas.getContext('2d');
      var data = ctx.getImageData(0, 0, w, h);
      var px = data.data;
      var k = (h - 1) * w * 4;
      if (px[k + 3] !== 255) return;
      var r = px[k], g = px[k + 1], b = px[k + 2];
      for (var i = 0; i < px.length; i += 4)
        if (px[i] === r && px[i + 1] === g && px[i + 2] === b) px[i + 3] = 0;
      ctx.putImageData(data, 0, 0);
    },

    // The whole-number scale (FitScale's rule, applied again when the
    // page's zoom or the window's size changes): the window's own pixels
    // become scale x scale device pixels.
    applyScale: function () {
      var form = Kit.form;
      if (!form) return;
      var dpr = window.devicePixelRatio || 1;
      var scale = Module['_kit_whole_scale'](dpr, form.kitWidth, form.kitHeight,
        Math.floor(window.innerWidth * dpr), Math.floor(window.innerHeight * dpr),
        Math.ceil(Kit.captionHeight() * dpr));
      Kit.scale = scale;
      var k = scale / dpr; // CSS pixels per window pixel
      var frame = document.getElementById('kit-window');
      frame.style.width = form.kitWidth * k + 'px';
      frame.style.height = form.kitHeight * k + 'px';
      form.style.zoom = k === 1 ? '' : String(k);
      // On whole device pixels (the page's kitAlign), measured once the
      // frame is laid out anyway, not forcing a layout now.
      requestAnimationFrame(kitAlign);
      document.documentElement.dataset.kitScale = String(scale);
    },

    // What the page puts above the window, in CSS pixels: the page's
    // --kit-above, which its styles keep fixed, so that no layout is
    // needed to know it while the window is being built.
    captionHeight: function () {
      return parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--kit-above')) || 0;
    },

    watchScale: function () {
      var dpr = window.devicePixelRatio;
      var query = matchMedia('(resolution: ' + dpr + 'dppx)');
      var again = function () {
        query.removeEventListener('change', again);
        Kit.applyScale();
        Kit.watchScale();
      };
      query.addEventListener('change', again);
    },

    // The boxes: one at a time, each modal for the whole page, its OK
    // focused; Return, Space and Esc close it; the focus goes back where
    // it was.
    openBox: function (text, caption, error, done) {
      Kit.boxes.push({text: text, caption: caption, error: error, done: done});
      Kit.blocked = true;
      if (!Kit.box) Kit.nextBox();
    },

    nextBox: function () {
      var next = Kit.boxes.shift();
      var dialog = document.getElementById('kit-box');
      if (!next) {
        Kit.box = null;
        Kit.blocked = false;
        return;
      }
      Kit.box = next;
      next.focus = document.activeElement;
      document.getElementById('kit-box-caption').textContent = next.caption;
      document.getElementById('kit-box-text').textContent = next.text;
      dialog.classList.toggle('kit-error', !!next.error);
      dialog.showModal();
      document.getElementById('kit-box-ok').focus();
    },

    closeBox: function () {
      var box = Kit.box;
      if (!box) return;
      document.getElementById('kit-box').close();
      if (box.focus && box.focus.isConnected && box.focus.focus) box.focus.focus();
      Kit.box = null;
      if (!Kit.boxes.length) Kit.blocked = false;
      if (box.done) box.done();
      if (!Kit.box) Kit.nextBox();
    },

    setUpBox: function () {
      var dialog = document.getElementById('kit-box');
      var ok = document.getElementById('kit-box-ok');
      ok.addEventListener('click', function (e) {
        e.preventDefault();
        Kit.closeBox();
      });
      dialog.addEventListener('cancel', function (e) {
        e.preventDefault();
        Kit.closeBox();
      });
      // A click anywhere while it is open (the page around it is inert)
      // leaves the focus on OK, so that the keys still close it.
      dialog.addEventListener('mousedown', function (e) {
        if (e.target !== ok) e.preventDefault();
      });
      document.addEventListener('focusin', function (e) {
        if (Kit.box && !dialog.contains(e.target)) ok.focus();
      });
      // Its keys wherever the focus is while it is open: Return and Esc
      // close it when pressed, Space when let go; Tab stays on OK.
      document.addEventListener('keydown', function (e) {
        if (!Kit.box) return;
        if (e.key === 'Enter' || e.key === 'Escape') {
          e.preventDefault();
          Kit.closeBox();
        } else if (e.key === ' ' || e.key === 'Tab') {
          e.preventDefault();
          if (e.key === ' ') dialog.kitSpace = true;
          ok.focus();
        }
      }, true);
      document.addEventListener('keyup', function (e) {
        if (!Kit.box || e.key !== ' ' || !dialog.kitSpace) return;
        e.preventDefault();
        dialog.kitSpace = false;
        Kit.closeBox();
      }, true);
    },

    // A polite live region tells a listening screen reader each change;
    // two of them in turn, so that the same words are told again. What is
    // told several times in one go (to each of a group of controls) is
    // told once.
    tell: function (text) {
      if (Kit.told === text) return;
      Kit.told = text;
      queueMicrotask(function () {
        Kit.told = null;
      });
      Kit.liveToggle = !Kit.liveToggle;
      var a = document.getElementById(Kit.liveToggle ? 'kit-live-a' : 'kit-live-b');
      var b = document.getElementById(Kit.liveToggle ? 'kit-live-b' : 'kit-live-a');
      b.textContent = '';
      a.textContent = text;
    },
  },

  kit_form_create__deps: ['$Kit'],
  kit_form_create: function () {
    // The main form takes over the window the page holds already, if any
    // (made when the site was built, snapshot.js), and its controls one by
    // one as the program makes them again.
    var made = !Kit.form && document.querySelector('#kit-window > .kit-form');
    var form = made || document.createElement('div');
    form.className = 'kit-form';
    form.setAttribute('role', 'application');
    form.kitWindowed = [];
    form.kitCount = 0;
    form.kitWidth = 0;
    form.kitHeight = 0;
    form.kitMade = made ? [].slice.call(made.children) : null;
    // Laid out but not seen until it is shown with all its pictures (the
    // page's window is so already, or shown by the page meanwhile).
    if (!made) form.style.visibility = 'hidden';
    form.addEventListener('keydown', Kit.onFormKeyDown);
    if (!made) document.getElementById('kit-window').appendChild(form);
    if (!Kit.form) {
      Kit.form = form;
      Kit.setUpBox();
    }
    return Kit.add(form, Kit.nodes);
  },

  kit_form_set_client_size__deps: ['$Kit'],
  kit_form_set_client_size: function (id, width, height) {
    var form = Kit.nodes[id];
    form.kitWidth = width;
    form.kitHeight = height;
    form.style.width = width + 'px';
    form.style.height = height + 'px';
    // The scale is applied when the form is shown, and again whenever the
    // page's zoom or size changes.
  },

  kit_form_set_caption__deps: ['$Kit'],
  kit_form_set_caption: function (id, caption) {
    var text = UTF8ToString(caption);
    var form = Kit.nodes[id];
    form.setAttribute('aria-label', text);
    if (form === Kit.form) {
      var shown = document.getElementById('kit-caption');
      if (shown && shown.textContent !== text) shown.textContent = text;
    }
  },

  kit_form_set_font__deps: ['$Kit'],
  kit_form_set_font: function (id, family, size, colour) {
    var form = Kit.nodes[id];
    form.style.fontFamily = UTF8ToString(family);
    form.style.fontSize = size + 'px';
    form.style.color = UTF8ToString(colour);
    // The live regions' words are laid out too, unseen: in the window's
    // font they need none that the window does not (the page's default
    // would be looked for, and its fallbacks, for them alone).
    if (form === Kit.form) {
      [].forEach.call(document.querySelectorAll('.kit-live'), function (live) {
        live.style.fontFamily = form.style.fontFamily;
        live.style.fontSize = form.style.fontSize;
      });
    }
  },

  // Shows the main form once its pictures are loaded and copied, so that
  // the first frame is complete, the first tab stop with the focus (the
  // page's kitShow; the page may have shown its own window so already).
  // Then what the player did on the page's window meanwhile is the
  // program's.
  kit_form_show__deps: ['$Kit'],
  kit_form_show: function (id) {
    var form = Kit.nodes[id];
    var pending = Kit.pending;
    Kit.pending = [];
    Kit.dropMade(form); // what the program did not make again
    Kit.applyScale();
    Kit.watchScale();
    window.addEventListener('resize', Kit.applyScale);
    var first = Kit.keyboardOrder(form).filter(function (node) {
      return Kit.canFocus(node) && node.kitTabStop;
    })[0];
    form.kitWindowed.forEach(function (node) {
      node.toggleAttribute('data-kit-first', node === first);
    });
    Promise.all(pending).then(function () {
      return kitShow(form);
    }).then(function () {
      var held = kitHeld || [];
      kitHeld = null;
      held.forEach(function (e) {
        var Kind = e.type === 'click' ? MouseEvent : KeyboardEvent;
        e.target.dispatchEvent(new Kind(e.type, e.init));
      });
      document.documentElement.dataset.kitReady = '1';
    });
  },

  kit_form_destroy__deps: ['$Kit'],
  kit_form_destroy: function (id) {
    var form = Kit.nodes[id];
    if (form.parentNode) form.parentNode.removeChild(form);
    if (Kit.form === form) Kit.form = null;
    Kit.nodes[id] = null;
  },

  // kind: 0 picture, 1 label, 2 push button, 3 picture button, 4 edit, 5 memo.
  kit_control_create__deps: ['$Kit'],
  kit_control_create: function (formId, kind) {
    var form = Kit.nodes[formId];
    var node = Kit.takeMade(form, kind);
    var made = !!node;
    if (!made) {
      node = document.createElement(Kit.kinds[kind][0]);
      node.className = Kit.kinds[kind][1];
    }
    if (kind === 0) {
      node.setAttribute('aria-hidden', 'true');
    } else if (kind === 1) {
      if (!made) node.appendChild(document.createElement('span'));
    } else if (kind === 2 || kind === 3) {
      node.type = 'button';
      if (!made) node.appendChild(document.createElement(kind === 3 ? 'img' : 'span'));
      if (kind === 3) {
        node.firstChild.alt = '';
        node.firstChild.className = 'kit-glyph';
        node.kitKeyUp = true;
      }
      Kit.makeButton(node);
    } else if (kind === 4) {
      node.type = 'text';
      node.spellcheck = false;
    } else {
      node.spellcheck = false;
      node.wrap = 'soft';
    }
    // Windowed controls lie above every picture and label, in creation
    // order among themselves, as pictures and labels do among theirs.
    var windowed = kind >= 2;
    node.style.zIndex = String((windowed ? 100000 : 0) + ++form.kitCount);
    node.kitControl = windowed;
    if (windowed) {
      node.kitTabOrder = form.kitWindowed.length;
      node.kitTabStop = true;
      node.tabIndex = 0;
      form.kitWindowed.push(node);
    }
    if (!made) form.appendChild(node);
    var id = Kit.add(node, Kit.nodes);
    node.kitId = id;
    return id;
  },

  kit_control_destroy__deps: ['$Kit'],
  kit_control_destroy: function (id) {
    var node = Kit.nodes[id];
    var form = node.parentNode;
    if (form && form.kitWindowed) {
      var at = form.kitWindowed.indexOf(node);
      if (at >= 0) form.kitWindowed.splice(at, 1);
      form.removeChild(node);
    }
    Kit.nodes[id] = null;
  },

  // A width or height below 0: the content's own.
  kit_control_set_bounds__deps: ['$Kit'],
  kit_control_set_bounds: function (id, left, top, width, height) {
    var s = Kit.nodes[id].style;
    s.left = left + 'px';
    s.top = top + 'px';
    s.width = width < 0 ? 'auto' : width + 'px';
    s.height = height < 0 ? 'auto' : height + 'px';
  },

  // The size the element has now (an auto-sized label's), as
  // width * 65536 + height.
  kit_control_measure__deps: ['$Kit'],
  kit_control_measure: function (id) {
    var node = Kit.nodes[id];
    var hidden = node.hidden;
    node.hidden = false;
    var w = Math.ceil(node.offsetWidth), h = Math.ceil(node.offsetHeight);
    node.hidden = hidden;
    return w * 65536 + h;
  },

  kit_control_set_visible__deps: ['$Kit'],
  kit_control_set_visible: function (id, on) {
    var node = Kit.nodes[id];
    var hide = !on;
    if (node.hidden === hide) return;
    var focused = hide && node.contains(document.activeElement);
    node.hidden = hide;
    if (node.kitBitmap !== undefined) Kit.show(node);
    // A control that is hidden gives the focus up to the next one.
    if (focused && Kit.form) Kit.step(Kit.form, node, true, true);
  },

  // which: 0 the layout's name, 1 the hint, 2 the spoken name, 3 the
  // spoken description.
  kit_control_set_text__deps: ['$Kit'],
  kit_control_set_text: function (id, which, text) {
    var node = Kit.nodes[id];
    var value = UTF8ToString(text);
    var attr = ['data-name', 'title', 'aria-label', 'aria-description'][which];
    if (!value) node.removeAttribute(attr);
    else if (node.getAttribute(attr) !== value) node.setAttribute(attr, value);
    // A named picture is one to assistive technology; the others are
    // decoration.
    if (which === 2 && node.className === 'kit-image') {
      if (value) {
        node.removeAttribute('aria-hidden');
        node.setAttribute('role', 'img');
      } else {
        node.setAttribute('aria-hidden', 'true');
        node.removeAttribute('role');
      }
    }
  },

  kit_tell__deps: ['$Kit'],
  kit_tell: function (text) {
    Kit.tell(UTF8ToString(text));
  },

  kit_control_set_tab__deps: ['$Kit'],
  kit_control_set_tab: function (id, order, stop) {
    var node = Kit.nodes[id];
    node.kitTabOrder = order;
    node.kitTabStop = !!stop;
    // Tab is the form's (above); a click still focuses a control that is
    // no tab stop.
    node.tabIndex = stop ? 0 : -1;
  },

  kit_control_set_caption__deps: ['$Kit'],
  kit_control_set_caption: function (id, text) {
    var node = Kit.nodes[id];
    var value = UTF8ToString(text);
    // The same text again (the page's own window taken over) leaves the
    // element as it is laid out.
    if (node.tagName === 'INPUT' || node.tagName === 'TEXTAREA') {
      // Its own text too (the default value), which the page then holds.
      if (node.defaultValue !== value) node.defaultValue = value;
      if (node.value !== value) node.value = value; // shown from its start until the player scrolls
    } else if (node.firstChild.textContent !== value) {
      node.firstChild.textContent = value;
    }
  },

  kit_control_set_font__deps: ['$Kit'],
  kit_control_set_font: function (id, family, size, colour) {
    var s = Kit.nodes[id].style;
    s.fontFamily = UTF8ToString(family);
    s.fontSize = size + 'px';
    s.color = UTF8ToString(colour);
  },

  // halign, valign: 0 start, 1 centre, 2 end.
  kit_label_set_align__deps: ['$Kit'],
  kit_label_set_align: function (id, halign, valign, transparent) {
    var node = Kit.nodes[id];
    var place = ['flex-start', 'center', 'flex-end'];
    node.style.justifyContent = place[halign];
    node.style.alignItems = place[valign];
    node.style.textAlign = ['left', 'center', 'right'][halign];
    node.classList.toggle('kit-opaque', !transparent);
  },

  kit_control_set_read_only__deps: ['$Kit'],
  kit_control_set_read_only: function (id, on) {
    Kit.nodes[id].readOnly = !!on;
  },

  // A prepared picture: the script's copy or its file, decoded by the browser.
  kit_bitmap_prepared__deps: ['$Kit'],
  kit_bitmap_prepared: function (name, width, height) {
    var key = UTF8ToString(name);
    if (Kit.prepared[key]) return Kit.prepared[key];
    // The script's own copy, else the file.
    var url = kitPictures[key] || 'pictures/' + key + '.png';
    var image = new Image();
    image.src = url;
    var b = {width: width, height: height, url: url, image: image};
    // Loaded is enough: the browser decodes a picture where it first
    // draws it, without waiting a frame for it as decode() does.
    b.ready = Kit.waitFor(kitLoaded(image).then(function () {
      if (!image.naturalWidth) console.error('The picture ' + key + ' cannot be shown');
    }));
    var id = Kit.add(b, Kit.bitmaps);
    Kit.prepared[key] = id;
    return id;
  },

  // A new white bitmap, the old platform's blank one. Its canvas is made
  // when something is drawn into it or it is drawn from (Kit.paper): a
  // cell that gets a whole picture copied into it never needs one.
  kit_bitmap_blank__deps: ['$Kit'],
  kit_bitmap_blank: function (width, height) {
    return Kit.add({width: width, height: height, ready: Promise.resolve(), blank: true}, Kit.bitmaps);
  },

  // Pixels made at run time: 0xAARRGGBB words, premultiplied where `alpha`.
  kit_bitmap_pixels__deps: ['$Kit'],
  kit_bitmap_pixels: function (pixels, width, height, alpha) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var ctx = canvas.getContext('2d');
    var data = ctx.createImageData(width, height);
    var px = data.data;
    for (var i = 0, n = width * height; i < n; ++i) {
      var c = HEAPU32[(pixels >> 2) + i];
      var a = alpha ? c >>> 24 : 255;
      var f = a ? 255 / a : 0;
      px[4 * i] = Math.min(255, Math.round(((c >>> 16) & 255) * (alpha ? f : 1)));
      px[4 * i + 1] = Math.min(255, Math.round(((c >>> 8) & 255) * (alpha ? f : 1)));
      px[4 * i + 2] = Math.min(255, Math.round((c & 255) * (alpha ? f : 1)));
      px[4 * i + 3] = a;
    }
    ctx.putImageData(data, 0, 0);
    return Kit.add({width: width, height: height, canvas: canvas, ready: Promise.resolve()}, Kit.bitmaps);
  },

  // Copies (sx, sy, sw, sh) of bitmap `from` onto (dx, dy, dw, dh) of
  // bitmap `to`, scaling without smoothing: a plain copy of the pixels.
  // Returns the bitmap `to` is now. A blank bitmap that the copy covers
  // whole with a prepared picture at its own size becomes that picture,
  // which the browser then keeps once for all the controls showing it.
  kit_bitmap_copy__deps: ['$Kit'],
  kit_bitmap_copy: function (to, dx, dy, dw, dh, from, sx, sy, sw, sh) {
    var target = Kit.bitmaps[to];
    var source = Kit.bitmaps[from];
    if (target.blank && source.url && dx === 0 && dy === 0 && dw === target.width &&
        dh === target.height && sx === 0 && sy === 0 && sw === source.width &&
        sh === source.height)
      return from;
    to = Kit.own(to);
    var t = Kit.bitmaps[to];
    t.blank = false;
    t.ready = Kit.waitFor(Promise.all([t.ready, source.ready]).then(function () {
      var ctx = t.canvas.getContext('2d');
      ctx.imageSmoothingEnabled = false;
      ctx.save();
      ctx.beginPath();
      ctx.rect(dx, dy, dw, dh);
      ctx.clip();
      ctx.clearRect(dx, dy, dw, dh);
      ctx.drawImage(Kit.source(source), sx, sy, sw, sh, dx, dy, dw, dh);
      ctx.restore();
    }));
    return to;
  },

  kit_image_show__deps: ['$Kit'],
  kit_image_show: function (id, bitmap, width, height, mask) {
    var node = Kit.nodes[id];
    node.kitBitmap = bitmap;
    node.kitWidth = width;
    node.kitHeight = height;
    node.kitMask = !!mask;
    Kit.show(node);
  },

  kit_button_set_glyph__deps: ['$Kit'],
  kit_button_set_glyph: function (id, bitmap) {
    var img = Kit.nodes[id].firstChild;
    var b = Kit.bitmaps[bitmap];
    if (!b) {
      img.removeAttribute('src');
      return;
    }
    img.style.width = b.width + 'px';
    img.style.height = b.height + 'px';
    var url = b.url || b.canvas.toDataURL();
    if (img.getAttribute('src') !== url) img.src = url;
  },

  kit_set_title: function (title) {
    document.title = UTF8ToString(title);
  },

  // A box the program does not wait for (the exception box): shown over
  // everything, modal, after any that is open.
  kit_box__deps: ['$Kit'],
  kit_box: function (text, caption, error) {
    Kit.openBox(UTF8ToString(text), UTF8ToString(caption), error, null);
  },

  // A notice the program waits for: the wasm stack is set aside
  // (Asyncify) and taken up again once the player has closed the box.
  kit_notice__deps: ['$Kit'],
  kit_notice: function (text, caption) {
    var t = UTF8ToString(text), c = UTF8ToString(caption);
    return Asyncify.handleSleep(function (wakeUp) {
      Kit.openBox(t, c, 0, function () {
        wakeUp(1);
      });
    });
  },

  kit_device_pixel_ratio: function () {
    return window.devicePixelRatio || 1;
  },

  kit_caption_height__deps: ['$Kit'],
  kit_caption_height: function () {
    return Math.ceil(Kit.captionHeight() * (window.devicePixelRatio || 1));
  },

  kit_room: function () {
    var dpr = window.devicePixelRatio || 1;
    return Math.floor(window.innerWidth * dpr) * 65536 + Math.floor(window.innerHeight * dpr);
  },
};

mergeInto(LibraryManager.library, LibraryKit);
